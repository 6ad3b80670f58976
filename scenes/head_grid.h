#pragma once
// A 3 x 3 pop-art poster of coloured squares with a head silhouette on each.

void DrawHeadGrid(float depth);
