#pragma once
// The word END in shimmering dots, 20 units ahead, tumbling about a diagonal.

extern float WordSpin;

// Whether the sample (x, y) of the word's grid lies in one of its letters'
// rectangles, edges included.
bool PointWordSampleLit(float x, float y);

void DrawPointWord();
