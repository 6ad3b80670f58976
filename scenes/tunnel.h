#pragma once
// A winding road tunnel into black fog, its textures streaming towards the
// viewer, and the glow that rushes down it.

// Room for 100 points of three floats, allocated at start-up and freed at
// shutdown; the tunnel fills and reads points 0 to 52.
constexpr int TubeVertexCount = 100;
extern float* TubeVertexBuffer;

// The path points the tunnel fills on every call, 0 (the mouth) to 52.
constexpr int TunnelPointCount = 53;

// The bends' phase, +1 per call.
extern float TunnelPhase;
// Where the panels start along each segment: 1.0, 0.8, ..., 0.2, a tiny
// remainder, then 1.0 again, so the pictures stream in with a pause.
extern float TunnelScroll;
// The path point the glow stands at: from 52 one nearer per call with the
// glow, down to 2.
extern int GlowIndex;

// withGlow 1 adds the glow. Leaves fog off (its density 0.09 set), the
// nearest segment's grey current, the road texture bound and the modelview
// matrix translated to the tunnel's mouth.
void DrawTunnel(int withGlow);
