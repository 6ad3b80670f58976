// Not drawn yet: the routine's body comes with its scene.
#include "scenes/fog_lighting.h"
void SetFog(int) {}
void SetLighting(int) {}
