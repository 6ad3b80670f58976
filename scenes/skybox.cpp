#include "scenes/skybox.h"

#include <GL/gl.h>

#include <cstddef>
#include <vector>

#include "assets/textures.h"

namespace {

struct SkyVertex {
    GLfloat s, t;
    GLfloat x, y, z;
};

// The six inner faces of a cube of half-size 120, each showing the whole
// starfield; no culling is in use, so their winding does not matter.
const SkyVertex SkyFaces[6][4] = {
    {{0, 0, 120, -120, -120}, {1, 0, -120, -120, -120}, {1, 1, -120, 120, -120}, {0, 1, 120, 120, -120}},
    {{0, 0, 120, -120, 120}, {1, 0, 120, -120, -120}, {1, 1, 120, 120, -120}, {0, 1, 120, 120, 120}},
    {{0, 0, -120, -120, 120}, {1, 0, 120, -120, 120}, {1, 1, 120, 120, 120}, {0, 1, -120, 120, 120}},
    {{0, 0, -120, -120, -120}, {1, 0, -120, -120, 120}, {1, 1, -120, 120, 120}, {0, 1, -120, 120, -120}},
    {{0, 1, -120, 120, -120}, {0, 0, -120, 120, 120}, {1, 0, 120, 120, 120}, {1, 1, 120, 120, -120}},
    {{0, 0, -120, -120, -120}, {0, 1, -120, -120, 120}, {1, 1, 120, -120, 120}, {1, 0, 120, -120, -120}},
};

// The starfield the sky was last drawn with, once its picture is unpacked.
TextureId UnpackedStarfield = 0;

// The sky fills the whole screen every frame of the opening, and a software
// renderer samples a block-compressed picture at about half the speed of a
// plain one; that alone put the opening's frames over their time. So the
// first time a starfield is drawn its levels are read back decoded and
// stored again as plain 8-bit texels: the same texels, so the same picture,
// under the same name with the same filters and wrap modes.
void UnpackStarfield() {
    if (StarfieldTexture == UnpackedStarfield) return;
    UnpackedStarfield = StarfieldTexture;
    if (StarfieldTexture == 0) return;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, StarfieldTexture);
    GLint compressed = GL_FALSE;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    if (compressed) {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Every level is read before any is stored again: re-specifying one
        // level in another format moves the texture to new storage, and
        // levels not yet read would not come along intact.
        std::vector<std::vector<unsigned char>> levels;
        std::vector<GLint> widths, heights;
        for (int level = 0;; ++level) {
            GLint width = 0, height = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
            if (width == 0 || height == 0) break;
            levels.emplace_back(static_cast<size_t>(width) * height * 4);
            widths.push_back(width);
            heights.push_back(height);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, levels.back().data());
        }
        for (size_t level = 0; level < levels.size(); ++level)
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, widths[level], heights[level], 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, levels[level].data());
        glPopClientAttrib();
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

} // namespace

void DrawSkybox() {
    UnpackStarfield();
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
