#pragma once
// The taxi seen from behind, cut out with its mask, overtaking the viewer,
// shaking in place a few units ahead and speeding off.

// Depth of the taxi's square; the spiral and the globe follow it, and the
// timeline raises it again after the taxi has gone.
extern float VehicleDepth;

// Mode 1 drives ahead slowly until about 4 units in front; mode 2 speeds away.
void DrawRickshaw(float mode);
