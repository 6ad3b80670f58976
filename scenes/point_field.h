#pragma once
// The point field: 200 points in four parallel arrays for the whole run,
// drawn as dots streaming towards the viewer, and reused as the sphere
// positions of the swarm and the drifting spheres. Also owns the quadric
// every sphere of the show is drawn with.
#include "platform/gl.h"

constexpr int PointCount = 200;
constexpr int FieldWidth = 20;
constexpr int FieldHeight = 20;
// The point and tile arrays (here and in tile_curtain.h) number their items
// from 1, the way every loop over them counts, so slot 0 is never used. They
// have more slots than items (1200 for 200 points, 400 for 152 tiles): room
// to spare, never read or written past the last item, zero for the whole
// run. TwistAngles, sized with the tiles, also holds the turns of the globe
// scene's 200 drifting spheres, so TileSlots must stay above PointCount
// (globe.cpp checks it).
constexpr int PointSlots = 1200; // slot 0 is never used; 1 to PointCount hold the points

extern float PointX[PointSlots];
extern float PointY[PointSlots];
extern float PointZ[PointSlots];
extern float PointGlow[PointSlots];

// Degrees between consecutive points in modes 1 and 3; start-up sets 350.
extern float FieldSpin;

// Smooth normals, texture coordinates generated; made anew by every reset.
extern GLUquadric* SphereQuadric;

// The layouts ResetPointField scatters the points in.
constexpr int ScatterDeep = 0;    // z 0 to 99 (the frame loop's first pass)
constexpr int ScatterGlowing = 1; // z -80 to 49 with a glow that follows z (start-up)
constexpr int ScatterWide = 2;    // x and y 0 to 39, z -80 to 49 (song order 5)

// What DrawPointField draws.
constexpr int WindingSpiral = 1;  // a winding spiral of glowing dots
constexpr int StraightStream = 2; // a straight stream of glowing dots
constexpr int WoundStream = 3;    // a stream in the current colour wound about the vertical axis
constexpr int FastForward = 4;    // 2001 steps forward without drawing

// ScatterDeep, ScatterGlowing or ScatterWide; any other mode draws x and y
// alone. Every call makes a new SphereQuadric.
void ResetPointField(int mode);

// WindingSpiral, StraightStream, WoundStream or FastForward.
void DrawPointField(int mode);
