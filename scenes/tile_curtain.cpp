#include "scenes/tile_curtain.h"

#include "platform/gl.h"

#include "scenes/sphere_swarm.h"
#include "scenes/facing_quad.h"

float TileX[TileSlots];
float TileY[TileSlots];
float TileZ[TileSlots];
float CurtainTwist = 0;
float CurtainLookY = 10.0f;
float CurtainBreakup = 0;
float TwistAngles[TileSlots];

void ResetTileCurtain() {
    int n = 1;
    int toggle = 0;
    // The toggle runs on from one column into the next, and a column has an
    // odd number of steps (61), so the columns start on alternate rows and
    // the wall comes out as a checkerboard: 30, 31, 30, 31, 30 tiles.
    for (float a = 1; a <= 10; a += 2) {
        for (float c = 1; c <= 122; c += 2) {
            toggle = toggle + 1;
            if (toggle > 1) toggle = 0;
            if (toggle == 0) {
                TileX[n] = a + 10;
                TileY[n] = c;
                TileZ[n] = 20;
                n = n + 1;
            }
        }
    }
}

void DrawTileCurtain() {
    glPushAttrib(0xFFFFF);
    glLoadIdentity();
    glFogf(GL_FOG_DENSITY, 0.0f);
    // Texture name 0 never holds a picture: the tiles are plain, near white.
    glBindTexture(GL_TEXTURE_2D, 0);
    glColor4f(0.97f, 1.0f, 1.0f, 1.0f);
    // Straight along the wall while it is twisted; once it hangs flat the
    // camera tilts up it, a tenth of a unit per frame, up to just above 40.
    if (CurtainTwist > 0) {
        gluLookAt(10, 10, 0, 10, 10, 5, 0, 1, 0);
    } else {
        gluLookAt(10, 10, 0, 10, CurtainLookY, 5, 0, 1, 0);
        if (CurtainLookY <= 40) CurtainLookY = static_cast<float>(CurtainLookY + 0.1);
    }
    for (int i = 1; i <= 152; ++i) {
        glPushMatrix();
        glTranslatef(TileX[i] - 5.0f, TileY[i] - 10.0f, TileZ[i] - 15.0f);
        DrawFacingQuad();
        // The wall slides down at the swarm's speed and comes round again at
        // the top, until the break-up lets the tiles fall away for good. Only
        // exactly 1 counts as broken up.
        TileY[i] -= FieldSpeed;
        if (TileY[i] <= -60.0f && CurtainBreakup != 1.0f) TileY[i] = 60.0f;
        glPopMatrix();
        // Both turns come after the pop and are never undone: each tile is
        // drawn under the turns of all the tiles before it, which winds the
        // wall into a ribbon and, after the break-up, whirls the later tiles
        // more than the first.
        if (CurtainBreakup == 1.0f) {
            TwistAngles[i] = static_cast<float>(TwistAngles[i] + 0.005);
            glRotatef(TwistAngles[i], 0.0f, 1.0f, 1.0f);
        }
        SwarmAngle = CurtainTwist;
        if (CurtainTwist > 0) {
            glRotated(SwarmAngle, 0, 1, 1);
            CurtainTwist = static_cast<float>(CurtainTwist - 0.00012);
        }
    }
    // The compare is in double: a speed of exactly 0.1f is just above it.
    if (FieldSpeed <= 0.1) FieldSpeed = static_cast<float>(FieldSpeed + 0.2);
    if (SwarmAngle >= 360) SwarmAngle = 0;
    glPopAttrib();
}
