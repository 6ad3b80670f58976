#pragma once
// The greeting line that runs along the bottom of the screen in orders 4 to 14.

void ResetScroller();
void DrawScroller();
