// Not drawn yet: the routine's body comes with its scene.
#include "scenes/tunnel.h"
float* TubeVertexBuffer = nullptr;
void DrawTunnel(int) {}
