#pragma once
// The dive onto the city: the region picture from far, then the districts and
// the streets round the station closer and closer.

// Depth the timeline and several scenes move and read (the aerial zoom, the
// title texts of orders 2 and 3, the globe, the head grid).
extern float SceneDepth;

// Both draw one huge square at SceneDepth + depthOffset - 40, facing the
// viewer, added to the frame; they leave blending off, the modelview matrix
// the identity and everything else as they found it.

// The region through a white haze (fog on only while it is drawn).
void DrawAerialFar(float depthOffset);
// Level 2 shows the streets, 6 units lower; any other level (the show passes
// 3) the districts. No fog.
void DrawAerialNear(float depthOffset, int level);
