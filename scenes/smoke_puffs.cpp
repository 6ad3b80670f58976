// Not drawn yet: the routine's body comes with its scene.
#include "scenes/smoke_puffs.h"
void ResetSmokePuffs() {}
void DrawSmokePuffs() {}
