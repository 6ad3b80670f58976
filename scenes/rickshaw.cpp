#include "scenes/rickshaw.h"

#include "platform/gl.h"

#include "assets/textures.h"
#include "platform/random.h"
#include "scenes/facing_quad.h"

float VehicleDepth = 50.0f;

namespace {

// The taxi's square, half turned so it faces the viewer a unit in front of
// VehicleDepth, tipped forward by 0 or 1 degree at random: each pass draws
// its own tilt, so mask and picture do not always agree and the taxi judders.
void DrawVehicleSquare() {
    glPushMatrix();
    glTranslatef(0.0f, -0.1f, VehicleDepth);
    glRotatef(179.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(static_cast<float>(NextRandom() % 2), 1.0f, 0.0f, 0.0f);
    DrawFacingQuad();
    glPopMatrix();
}

} // namespace

void DrawRickshaw(float mode) {
    glPushAttrib(0xFFFFF);
    glShadeModel(GL_SMOOTH);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // Never fogged, whatever the scene behind uses.
    glFogf(GL_FOG_DENSITY, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The silhouette multiplies the frame: white keeps the scene, black
    // punches out the taxi's shape...
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, RickshawMaskTexture);
    DrawVehicleSquare();
    // ...and the photograph, on black, is added into the hole.
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, RickshawTexture);
    DrawVehicleSquare();
    glPopAttrib();
    // Outside the bracket: the scenes after the taxi expect depth testing on
    // and blending off.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // Moved after drawing, so a call shows the depth the previous one left.
    // Mode 1 creeps ahead in float steps until it is just past 4 units in
    // front and then shakes in place; mode 2 speeds off without limit.
    if (mode == 2) {
        VehicleDepth -= 1.0f;
    } else if (mode == 1) {
        if (VehicleDepth >= -4) VehicleDepth -= 0.1f;
    }
}
