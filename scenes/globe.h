#pragma once
// Drifting glow-ball spheres fanned out about the vertical axis, and the lit,
// spinning world-map globe.

extern float GlobeFrames;
extern float GlobeSpin;

void DrawGlobeScene();

// The eye depth (z, negative) of the globe's front as the next DrawGlobeScene
// draws it: its centre's depth plus its radius. The spheres round it write
// depth only if the frame has the depth test on.
double GlobeNearestDepth();
