// Not drawn yet: the routine's body comes with its scene.
#include "scenes/aerial_zoom.h"
float SceneDepth = 0;
void DrawAerialFar(float) {}
void DrawAerialNear(float, int) {}
