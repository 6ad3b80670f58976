#include "scenes/smoke_puffs.h"

#include "platform/gl.h"

#include "assets/textures.h"
#include "scenes/plain_texture.h"
#include "platform/random.h"

SmokePuff SmokePuffs[SmokePuffCount + 1];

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
    glPushAttrib(0xFFFFF);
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
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3f(half, half, -1.0f);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(half, -half, -1.0f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(-half, -half, -1.0f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3f(-half, half, -1.0f);
        glEnd();
        glPopMatrix();
    }
    glPopAttrib();
    glDisable(GL_BLEND);
}
