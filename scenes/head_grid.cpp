// Not drawn yet: the routine's body comes with its scene.
#include "scenes/head_grid.h"
void DrawHeadGrid(float) {}
