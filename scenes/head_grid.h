#pragma once
// A 3 x 3 pop-art poster of coloured squares with a head silhouette on each.

// depth: the z of the tile centres; each tile faces the viewer about one unit
// in front of it. Leaves the clear colour dark purple (for the next frame),
// the depth test on and the modelview matrix the identity; everything else as
// it found it.
void DrawHeadGrid(float depth);
