#pragma once
// The dive onto the city: the region picture from far, then the districts and
// the streets round the station closer and closer.

// Depth the timeline and several scenes move and read (the aerial zoom, the
// title texts of orders 2 and 3, the globe, the head grid).
extern float SceneDepth;

void DrawAerialFar(float depthOffset);
// Level 3 shows the districts, level 2 the streets, 6 units lower.
void DrawAerialNear(float depthOffset, int level);
