// Not drawn yet: the routine's body comes with its scene.
#include "scenes/tile_curtain.h"
float TileX[TileSlots];
float TileY[TileSlots];
float TileZ[TileSlots];
float CurtainTwist = 0;
float CurtainLookY = 10.0f;
float CurtainBreakup = 0;
float TwistAngles[TileSlots];
void ResetTileCurtain() {}
void DrawTileCurtain() {}
