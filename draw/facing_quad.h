#pragma once
// The square most pictures of the show are drawn on: 2 x 2 in the plane one
// unit behind the current origin, with the picture's left edge at x = +1, so
// that after a half turn about y it faces the viewer, upright and unmirrored,
// one unit in front of the translation point.
void DrawFacingQuad();
