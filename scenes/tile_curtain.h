#pragma once
// A wall of 152 tiles sliding down past the viewer, wound into a ribbon that
// slowly hangs flat, then tilted along and finally broken up.

constexpr int TileSlots = 400; // slot 0 is never used; 1 to 152 hold the tiles
extern float TileX[TileSlots];
extern float TileY[TileSlots];
extern float TileZ[TileSlots];

// Extra turn between consecutive tiles; start-up sets 10.
extern float CurtainTwist;
extern float CurtainLookY;
// Set to 1.0 by the timeline in order 7 rows 31 to 44; nothing clears it.
extern float CurtainBreakup;
// Each item's own accumulated turn: tiles 1 to 152 here, spheres 1 to 200 in
// the globe scene.
extern float TwistAngles[TileSlots];

void ResetTileCurtain();
void DrawTileCurtain();
