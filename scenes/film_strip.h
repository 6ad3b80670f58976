#pragma once
// A vertical film strip of walking-figure frames, out of step, juddering.

// The argument is not used: the strip is always centred.
void DrawFilmStrip(float x);
