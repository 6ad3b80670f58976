#pragma once
// Drifting glow-ball spheres fanned out about the vertical axis, and the lit,
// spinning world-map globe.

extern float GlobeFrames;
extern float GlobeSpin;

void DrawGlobeScene();
