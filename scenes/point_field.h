#pragma once
// The point field: 200 points in four parallel arrays for the whole run,
// drawn as dots streaming towards the viewer, and reused as the sphere
// positions of the swarm and the drifting spheres. Also owns the quadric
// every sphere of the show is drawn with.
#include "platform/gl.h"

constexpr int PointCount = 200;
constexpr int FieldWidth = 20;
constexpr int FieldHeight = 20;
constexpr int PointSlots = 1200; // slot 0 is never used; 1 to PointCount hold the points

extern float PointX[PointSlots];
extern float PointY[PointSlots];
extern float PointZ[PointSlots];
extern float PointGlow[PointSlots];

// Degrees between consecutive points in modes 1 and 3; start-up sets 350.
extern float FieldSpin;

// Smooth normals, texture coordinates generated; made anew by every reset.
extern GLUquadric* SphereQuadric;

// Mode 1, 2 or 0 scatters the points (three layouts); every call makes a new
// SphereQuadric.
void ResetPointField(int mode);

// Mode 1: a winding spiral of glowing dots; 2: a straight stream of glowing
// dots; 3: a stream in the current colour wound about the vertical axis;
// 4: 2001 steps forward without drawing.
void DrawPointField(int mode);
