// Not drawn yet: the routine's body comes with its scene.
#include "scenes/point_spiral.h"
float SpiralSpin = 0;
void DrawPointSpiral() {}
