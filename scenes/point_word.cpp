// Not drawn yet: the routine's body comes with its scene.
#include "scenes/point_word.h"
float WordSpin = 0;
void DrawPointWord() {}
