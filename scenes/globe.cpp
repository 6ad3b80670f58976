// Not drawn yet: the routine's body comes with its scene.
#include "scenes/globe.h"
float GlobeFrames = 0;
float GlobeSpin = 0;
void DrawGlobeScene() {}
