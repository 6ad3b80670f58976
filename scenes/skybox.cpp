// Not drawn yet: the routine's body comes with its scene.
#include "scenes/skybox.h"
void DrawSkybox() {}
