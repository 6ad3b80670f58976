#pragma once
// The star background of the opening: the inside of a large cube showing the
// starfield on all six faces, unlit, opaque and without depth testing.
void DrawSkybox();
