#pragma once
// The word END in shimmering dots, 20 units ahead, tumbling about a diagonal.

extern float WordSpin;

void DrawPointWord();
