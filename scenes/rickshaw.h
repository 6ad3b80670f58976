#pragma once
// The rickshaw seen from behind, cut out with its mask, overtaking the viewer,
// shaking in place a few units ahead and speeding off.

// Depth of the rickshaw's square; the spiral and the globe follow it, and the
// timeline raises it again after the rickshaw has gone.
extern float VehicleDepth;

// How DrawRickshaw moves the rickshaw after drawing it.
constexpr float DriveAhead = 1; // slowly, until about 4 units in front, then shake in place
constexpr float SpeedOff = 2;   // away, without limit

// DriveAhead or SpeedOff, compared for equality; any other mode draws the
// rickshaw where it is and leaves it there.
void DrawRickshaw(float mode);
