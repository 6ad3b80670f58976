#pragma once
// Black bars across the top and bottom of the screen with thin lilac lines
// along their inner edges.

extern float LetterboxOffset;

void DrawLetterbox(int mode);
