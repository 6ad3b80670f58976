// Not drawn yet: the routine's body comes with its scene.
#include "text/title_lines.h"
void DrawSpacedTitle(const char*, float, int) {}
void DrawWobblyWord(const char*, float, float, float, float) {}
