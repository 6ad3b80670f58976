// Not drawn yet: the routine's body comes with its scene.
#include "text/scroller.h"
void ResetScroller() {}
void DrawScroller() {}
