#include "scenes/smoke_puffs.h"

#include "platform/gl.h"

#include <algorithm>

#include "assets/textures.h"
#include "draw/plain_texture.h"
#include "platform/random.h"
#include "draw/attrib_groups.h"

SmokePuff SmokePuffs[SmokePuffCount + 1];
bool SmokeCropNearPuffs = true;

namespace {

// One puff's quad over texture coordinates [s0, s1] x [t0, t1] of the
// square that runs from (h, h) at (0, 1) to (-h, -h) at (1, 0), in the
// square's own corner order.
void EmitPuffQuad(float half, float s0, float s1, float t0, float t1) {
    auto x = [half](float s) { return half * (1.0f - 2.0f * s); };
    auto y = [half](float t) { return half * (2.0f * t - 1.0f); };
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t1);
    glVertex3f(x(s0), y(t1), -1.0f);
    glTexCoord2f(s0, t0);
    glVertex3f(x(s0), y(t0), -1.0f);
    glTexCoord2f(s1, t0);
    glVertex3f(x(s1), y(t0), -1.0f);
    glTexCoord2f(s1, t1);
    glVertex3f(x(s1), y(t1), -1.0f);
    glEnd();
}

// Whether a puff of this half-size, this far in front of the eye, samples no
// level of its picture beyond the second: the first two levels are black
// outside the puff's part, with room for their filters. `pixelsPerUnit` is
// how many pixels one unit at distance 1 covers on the screen.
bool PuffSamplesFirstLevels(float half, float distance, double pixelsPerUnit) {
    if (half <= 0 || distance <= 0) return false;
    const double texelsPerPixel = 512.0 / (2.0 * half) * distance / pixelsPerUnit;
    return texelsPerPixel <= 1.5;
}

} // namespace

void ResetSmokePuffs() {
    // Three numbers per puff, in this order, so the cloud is the one the
    // show was made with.
    for (int i = 1; i <= SmokePuffCount; ++i) {
        SmokePuffs[i].x = static_cast<float>(NextRandom() % 8 - 4);
        SmokePuffs[i].y = static_cast<float>(NextRandom() % 8 - 4);
        SmokePuffs[i].z = static_cast<float>(-(NextRandom() % 200));
    }
}

void DrawSmokePuffs() {
    glPushAttrib(AllGL11AttribBits);
    glShadeModel(GL_SMOOTH);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // Added: the black round each puff vanishes and overlapping puffs
    // brighten each other.
    glBlendFunc(GL_ONE, GL_ONE);
    // Only matters with fog on, and it is off wherever the smoke is drawn.
    glFogf(GL_FOG_DENSITY, 0.6f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Up to twenty puffs fill much of the screen: sampled plain, same picture.
    StoreTexturePlainOnce(SmokeTexture);
    glBindTexture(GL_TEXTURE_2D, SmokeTexture);
    ClampBoundTextureToEdgeWherePlain();
    // The near puffs are drawn over their picture's puff alone in a rendered
    // frame; feedback and selection see the whole squares.
    GLint viewport[4] = {0, 0, 0, 0}, renderMode = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    const bool mayCrop = SmokeCropNearPuffs && renderMode == GL_RENDER;
    // The show's projection: 100 degrees of view upwards, stretched to the
    // viewport; the smaller of the two scales decides the filtering.
    const double tanHalf = 1.19175359259421; // tan 50 degrees
    const double pixelsPerUnit =
        std::min(viewport[3] / (2.0 * tanHalf), viewport[2] / (2.0 * tanHalf * 4.0 / 3.0));
    for (int i = 1; i <= SmokePuffCount; ++i) {
        // A new size every frame, 0 (gone for a frame) to 9, drawn before the
        // tilt.
        const float half = static_cast<float>(NextRandom() % 10);
        glPushMatrix();
        // Stepped before it is drawn: a puff that reaches -2 starts over far
        // away, so none is ever drawn nearer than -3.
        SmokePuffs[i].z += 1.0f;
        if (SmokePuffs[i].z >= -2) SmokePuffs[i].z = -200;
        glTranslatef(SmokePuffs[i].x, SmokePuffs[i].y, SmokePuffs[i].z);
        glRotatef(179.0f, 0.0f, 1.0f, 0.0f);
        glRotatef(static_cast<float>(NextRandom() % 2), 1.0f, 0.0f, 0.0f);
        // The half-turn puts the quad one unit nearer than the puff.
        if (mayCrop && PuffSamplesFirstLevels(half, -SmokePuffs[i].z - 1.0f, pixelsPerUnit))
            EmitPuffQuad(half, SmokeCropS0, SmokeCropS1, SmokeCropT0, SmokeCropT1);
        else
            EmitPuffQuad(half, 0.0f, 1.0f, 0.0f, 1.0f);
        glPopMatrix();
    }
    glPopAttrib();
    glDisable(GL_BLEND);
}
