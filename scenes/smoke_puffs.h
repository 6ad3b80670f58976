#pragma once
// Twenty grey puffs rushing towards the viewer, each flickering to a new size
// every frame.

void ResetSmokePuffs();
void DrawSmokePuffs();
