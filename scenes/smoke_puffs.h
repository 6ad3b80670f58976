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

// The part of the smoke picture that holds the puff, in texture coordinates:
// everything outside it is black to the last texel in the picture's first
// two levels, with eight texels to spare (a compressed block, the second
// level's box and the filters' reach) on every side. Black
// added to the frame adds nothing, so a puff drawn over this part alone adds
// the same light as its whole square; the near puffs fill the screen, and
// most of their square is black. Multiples of 1/512, so the corners are
// exact.
constexpr float SmokeCropS0 = 40.0f / 512, SmokeCropS1 = 422.0f / 512;
constexpr float SmokeCropT0 = 68.0f / 512, SmokeCropT1 = 406.0f / 512;

// Whether the puffs near the eye may be drawn over the part of their picture
// that holds the puff alone (the same light added, in far less time). On by
// default; for comparisons.
extern bool SmokeCropNearPuffs;

void ResetSmokePuffs();
void DrawSmokePuffs();
