// Not drawn yet: the routine's body comes with its scene.
#include "scenes/letterbox.h"
float LetterboxOffset = 3.0f;
void DrawLetterbox(int) {}
