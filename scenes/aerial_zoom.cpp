#include "scenes/aerial_zoom.h"

#include "platform/gl.h"

#include "assets/textures.h"
#include "draw/fog_lighting.h"
#include "draw/plain_texture.h"
#include "draw/attrib_groups.h"

float SceneDepth = 0.0f;

namespace {

// One picture on a square of 80 x 80 units, 40 units beyond the translation
// point. The quarter turn about z and the texture coordinates together show
// the picture upright and unmirrored: s grows to the right, t upwards. The
// picture is added to the frame (the timeline clears to black for the dive).
void DrawAerialSquare(float y, float depthOffset) {
    glPushMatrix();
    glTranslatef(0.0f, y, SceneDepth + depthOffset);
    glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(40.0f, 40.0f, -40.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(40.0f, -40.0f, -40.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-40.0f, -40.0f, -40.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(-40.0f, 40.0f, -40.0f);
    glEnd();
    glPopMatrix();
}

} // namespace

void DrawAerialFar(float depthOffset) {
    // Each picture fills the screen on every frame it is shown: sampled
    // plain, the same picture to the last pixel.
    StoreTexturePlainOnce(AerialRegionTexture);
    glPushAttrib(AllGL11AttribBits);
    glLoadIdentity();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    // The region comes up out of a white haze. The fog mode stays
    // exponential, so start and end change nothing; only the density and the
    // white colour count, and the restore below takes them all back.
    const GLfloat haze[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glFogf(GL_FOG_DENSITY, 0.02f);
    glFogfv(GL_FOG_COLOR, haze);
    glFogf(GL_FOG_START, -50.0f);
    glFogf(GL_FOG_END, -100.0f);
    SetFog(1);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, AerialRegionTexture);
    ClampBoundTextureToEdgeWherePlain();
    DrawAerialSquare(0.0f, depthOffset);
    glPopAttrib();
    // Again outside the bracket: whatever the caller had, blending is off
    // after the picture.
    glDisable(GL_BLEND);
}

void DrawAerialNear(float depthOffset, int level) {
    StoreTexturePlainOnce(level == 2 ? AerialStreetsTexture : AerialDistrictTexture);
    glPushAttrib(AllGL11AttribBits);
    glLoadIdentity();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    // Only the density is set, and fog stays switched off where the timeline
    // calls this, so the close pictures are drawn clear.
    glFogf(GL_FOG_DENSITY, 0.9f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The streets round the station (level 2) sit lower than the districts,
    // so they are centred below the middle of the screen.
    glBindTexture(GL_TEXTURE_2D, level == 2 ? AerialStreetsTexture : AerialDistrictTexture);
    ClampBoundTextureToEdgeWherePlain();
    DrawAerialSquare(level == 2 ? -6.0f : 0.0f, depthOffset);
    glPopAttrib();
    glDisable(GL_BLEND);
}
