#pragma once
// A winding road tunnel into black fog, its textures streaming towards the
// viewer, and the glow that rushes down it.

// Room for 100 points of three floats, allocated at start-up and freed at
// shutdown; the tunnel fills and reads points 0 to 52.
constexpr int TubeVertexCount = 100;
extern float* TubeVertexBuffer;

void DrawTunnel(int withGlow);
