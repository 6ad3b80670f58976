// Not drawn yet: the routine's body comes with its scene.
#include "scenes/film_strip.h"
void DrawFilmStrip(float) {}
