// Not drawn yet: the routine's body comes with its scene.
#include "scenes/rickshaw.h"
float VehicleDepth = 50.0f;
void DrawRickshaw(float) {}
