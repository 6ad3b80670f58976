// Not drawn yet: the routine's body comes with its scene.
#include "scenes/logo.h"
void DrawLogo(float) {}
