#pragma once
// Twenty grey puffs rushing towards the viewer, each flickering to a new size
// every frame.

// Where a puff is, in eye coordinates (the viewer looks down -z). x and y are
// chosen once at start-up; z travels from -200 to -3 and starts over.
struct SmokePuff {
    float x, y, z;
};
constexpr int SmokePuffCount = 20;
extern SmokePuff SmokePuffs[SmokePuffCount + 1]; // slot 0 is never used

void ResetSmokePuffs();
void DrawSmokePuffs();
