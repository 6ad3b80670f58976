// Not drawn yet: the routine's body comes with its scene.
#include "scenes/sphere_swarm.h"
float FieldSpeed = 0.01f;
double SwarmAngle = 0;
void DrawSphereSwarm(int) {}
