#include "scenes/skybox.h"

#include "platform/gl.h"

#include "assets/textures.h"
#include "scenes/plain_texture.h"

namespace {

struct SkyVertex {
    GLfloat s, t;
    GLfloat x, y, z;
};

// The six inner faces of a cube of half-size 120, each showing the whole
// starfield; no culling is in use, so their winding does not matter.
const SkyVertex SkyFaces[6][4] = {
    {{0, 0, 120, -120, -120},
     {1, 0, -120, -120, -120},
     {1, 1, -120, 120, -120},
     {0, 1, 120, 120, -120}},
    {{0, 0, 120, -120, 120},
     {1, 0, 120, -120, -120},
     {1, 1, 120, 120, -120},
     {0, 1, 120, 120, 120}},
    {{0, 0, -120, -120, 120},
     {1, 0, 120, -120, 120},
     {1, 1, 120, 120, 120},
     {0, 1, -120, 120, 120}},
    {{0, 0, -120, -120, -120},
     {1, 0, -120, -120, 120},
     {1, 1, -120, 120, 120},
     {0, 1, -120, 120, -120}},
    {{0, 1, -120, 120, -120},
     {0, 0, -120, 120, 120},
     {1, 0, 120, 120, 120},
     {1, 1, 120, 120, -120}},
    {{0, 0, -120, -120, -120},
     {0, 1, -120, -120, 120},
     {1, 1, 120, -120, 120},
     {1, 0, 120, -120, -120}},
};

} // namespace

void DrawSkybox() {
    // The sky fills the whole screen every frame of the opening, and a
    // software renderer samples a block-compressed picture at about half the
    // speed of a plain one; that alone put the opening's frames over their
    // time. So the starfield is stored plain the first time it is drawn, the
    // same picture.
    StoreTexturePlainOnce(StarfieldTexture);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT);
    // Set before the starfield is bound, so these land on whatever texture
    // the previous routine left bound; the starfield keeps its own modes.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glEnable(GL_TEXTURE_2D);
    // Opaque, unlit and ignoring depth: the stars lie behind whatever the
    // frame draws after them.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    // The eye sits inside the cube, 40 units behind its centre.
    glTranslatef(0, 0, -40);
    glColor4f(1, 1, 1, 1);
    for (const auto& face : SkyFaces) {
        glBindTexture(GL_TEXTURE_2D, StarfieldTexture);
        glBegin(GL_QUADS);
        for (const SkyVertex& v : face) {
            glTexCoord2f(v.s, v.t);
            glVertex3f(v.x, v.y, v.z);
        }
        glEnd();
    }
    glPopAttrib();
    glPopMatrix();
}
