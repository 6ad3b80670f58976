#pragma once
// The 200 field points as small glowing spheres streaming past through black
// fog, the swarm turning about a diagonal axis.

// Distance every sphere moves per frame; the tile curtain reads and raises it.
extern float FieldSpeed;
// The swarm's turn in degrees; the tile curtain overwrites it.
extern double SwarmAngle;

void DrawSphereSwarm(int mode);
