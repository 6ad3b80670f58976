#include "scenes/globe.h"

#include "platform/gl.h"

#include <cmath>

#include "assets/textures.h"
#include "draw/plain_texture.h"
#include "draw/sphere_view.h"
#include "scenes/aerial_zoom.h"
#include "draw/fog_lighting.h"
#include "scenes/point_field.h"
#include "scenes/rickshaw.h"
#include "scenes/tile_curtain.h"
#include "draw/attrib_groups.h"

// The drifting spheres keep their turns in the curtain's TwistAngles.
static_assert(TileSlots > PointCount);

float GlobeFrames = 0;
float GlobeSpin = 0;

namespace {

// Fast at first, slower and slower, then round again. The bands are tested
// one after another on the value the test before left, so a frame that
// crosses a limit takes two steps (89.6 -> 90.4 -> 91.2); a value that lands
// on exactly 360 waits one more frame before it starts over.
void AdvanceGlobeSpin() {
    if (GlobeSpin >= 0.0f && GlobeSpin <= 90.0f) GlobeSpin = static_cast<float>(GlobeSpin + 0.8);
    if (GlobeSpin >= 90.0f && GlobeSpin <= 140.0f) GlobeSpin = static_cast<float>(GlobeSpin + 0.8);
    if (GlobeSpin >= 140.0f && GlobeSpin <= 200.0f) GlobeSpin = static_cast<float>(GlobeSpin + 0.8);
    if (GlobeSpin >= 200.0f && GlobeSpin <= 260.0f) GlobeSpin = GlobeSpin + 0.5f;
    if (GlobeSpin >= 260.0f) GlobeSpin = static_cast<float>(GlobeSpin + 0.1);
    if (GlobeSpin > 360.0f) GlobeSpin = 0;
}

} // namespace

void DrawGlobeScene() {
    // The small spheres take whatever blending, fog and depth state the
    // frame has: nothing is saved or set for them.
    glLoadIdentity();
    // The globe comes to fill the screen, the glow balls fly close: both
    // pictures are sampled plain, the same pictures.
    StoreTexturePlainOnce(GlowBallTexture);
    StoreTexturePlainOnce(EarthMapTexture);
    glBindTexture(GL_TEXTURE_2D, GlowBallTexture);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    gluLookAt(FieldWidth / 2, FieldHeight / 2, 2, 10, 10, 5, 0, 1, 0);
    for (int i = 1; i <= PointCount; ++i) {
        glPushMatrix();
        // x is drawn towards pi/2 + 2k pi, where each sphere creeps away
        // until z reaches 10 and is then thrown back by about 99.
        PointX[i] = static_cast<float>(PointX[i] + 0.2 * std::cos(PointX[i]));
        if (PointZ[i] >= 10)
            PointZ[i] = static_cast<float>(PointZ[i] + 0.9 * std::sin(PointX[i]) - 100);
        else
            PointZ[i] = static_cast<float>((PointZ[i] + 1) - 0.9 * std::sin(PointX[i]));
        glTranslatef(PointX[i], PointY[i] - 5, PointZ[i]);
        if (!SphereOutsideView(projection, 0.2f)) gluSphere(SphereQuadric, 0.2f, 12, 12);
        glPopMatrix();
        // Never undone inside the loop: the spheres fan out about the
        // vertical, each turned by the sum of the turns before it.
        TwistAngles[i] = static_cast<float>(TwistAngles[i] + 0.004);
        glRotatef(TwistAngles[i], 0.0f, 1.0f, 0.0f);
    }
    GlobeFrames += 1;

    glLoadIdentity();
    glPushAttrib(AllGL11AttribBits);
    glPushMatrix();
    glEnable(GL_DEPTH_TEST);
    // Set under the identity: the light stays 5 units to the viewer's right.
    SetLighting(1);
    if (GlobeFrames > 0 && GlobeFrames < 200000) {
        glBindTexture(GL_TEXTURE_2D, EarthMapTexture);
        glTranslatef(0.0f, 0.0f, SceneDepth - 10.0f + VehicleDepth);
        // Opaque: the globe hides the spheres behind it.
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_BLEND);
        // A fixed attitude with the north pole up and towards the viewer,
        // then the spin about the polar axis.
        glRotatef(140.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(200.0f, 0.0f, 1.0f, 0.0f);
        glRotatef(-85.0f, 0.0f, 0.0f, 1.0f);
        glRotatef(GlobeSpin, 0.0f, 0.0f, 1.0f);
        gluSphere(SphereQuadric, 3.2f, 32, 32);
        AdvanceGlobeSpin();
    }
    glPopMatrix();
    glPopAttrib();
    // Outside the bracket, whatever they were before the call.
    glDisable(GL_DEPTH_TEST);
    SetLighting(0);
}
