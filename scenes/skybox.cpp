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

// The starfield the sky was last drawn with, once its picture is unpacked.
TextureId UnpackedStarfield = 0;

// Reads one level of the bound picture as the renderer's own sampler decodes
// it: drawn texel for pixel, unfiltered, into the corner of the frame and
// read back. (Reading the texture itself may decode a compressed picture
// with other rounding than the sampler does, which would show.)
std::vector<unsigned char> ReadLevelAsSampled(int level, int width, int height) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, level);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2i(0, 0);
    glTexCoord2f(1, 0);
    glVertex2i(width, 0);
    glTexCoord2f(1, 1);
    glVertex2i(width, height);
    glTexCoord2f(0, 1);
    glVertex2i(0, height);
    glEnd();
    std::vector<unsigned char> texels(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

// The sky fills the whole screen every frame of the opening, and a software
// renderer samples a block-compressed picture at about half the speed of a
// plain one; that alone put the opening's frames over their time. So the
// first time a starfield is drawn its levels are decoded once and stored
// again as plain 8-bit texels: the same texels, so the same picture, under
// the same name with the same filters and wrap modes. The decoding draws
// into the frame the sky is about to cover whole, and is skipped where the
// frame could not hold a level or its colours exactly.
void UnpackStarfield() {
    if (StarfieldTexture == UnpackedStarfield) return;
    UnpackedStarfield = StarfieldTexture;
    if (StarfieldTexture == 0) return;
    GLint bound = 0, viewport[4] = {0, 0, 0, 0}, bits[3] = {0, 0, 0};
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    glBindTexture(GL_TEXTURE_2D, StarfieldTexture);
    GLint compressed = GL_FALSE, format = 0, width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // Only opaque DXT1 (GL_COMPRESSED_RGB_S3TC_DXT1_EXT): the frame has no
    // alpha to carry a picture's own.
    const bool fits = width <= viewport[2] && height <= viewport[3] && bits[0] == 8 &&
                      bits[1] == 8 && bits[2] == 8;
    if (compressed && format == 0x83F0 && fits) {
        GLint minFilter = 0, magFilter = 0, baseLevel = 0, maxLevel = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &baseLevel);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);

        glPushAttrib(0xFFFFF);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, viewport[2], 0, viewport[3], -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        for (GLenum off : {GL_BLEND, GL_DEPTH_TEST, GL_FOG, GL_LIGHTING, GL_ALPHA_TEST,
                           GL_SCISSOR_TEST, GL_CULL_FACE, GL_DITHER, GL_STENCIL_TEST})
            glDisable(off);
        glEnable(GL_TEXTURE_2D);
        glDepthMask(GL_FALSE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        // Every level is read before any is stored again: re-specifying one
        // level in another format moves the texture to new storage.
        std::vector<std::vector<unsigned char>> levels;
        std::vector<GLint> widths, heights;
        for (int level = 0;; ++level) {
            GLint w = 0, h = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
            if (w == 0 || h == 0) break;
            levels.push_back(ReadLevelAsSampled(level, w, h));
            widths.push_back(w);
            heights.push_back(h);
        }
        for (size_t level = 0; level < levels.size(); ++level)
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGB8, widths[level],
                         heights[level], 0, GL_RGBA, GL_UNSIGNED_BYTE, levels[level].data());

        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, baseLevel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopClientAttrib();
        glPopAttrib();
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
