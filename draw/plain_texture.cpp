#include "draw/plain_texture.h"

#include "platform/gl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "draw/attrib_groups.h"

namespace {

// Reads one piece of one level of the bound picture as the sampler decodes it,
// texel for pixel and unfiltered, through the lower left corner of the frame.
// (Reading the texture itself may decode a compressed picture with other
// rounding than the sampler does.) The piece starts at texel (x, y) and is
// at most pieceWidth x pieceHeight, which the frame holds.
void ReadPieceAsSampled(int level, int width, int height, int x, int y, int pieceWidth,
                        int pieceHeight, const GLint* viewport, unsigned char* texels) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, level);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
    glPixelStorei(GL_PACK_ROW_LENGTH, width);
    const int w = std::min(pieceWidth, width - x), h = std::min(pieceHeight, height - y);
    // Pixel centre i of the piece samples s = (x + i + 0.5) / width,
    // the middle of texel x + i.
    const double s0 = static_cast<double>(x) / width, s1 = static_cast<double>(x + w) / width;
    const double t0 = static_cast<double>(y) / height, t1 = static_cast<double>(y + h) / height;
    glBegin(GL_QUADS);
    glTexCoord2d(s0, t0);
    glVertex2i(0, 0);
    glTexCoord2d(s1, t0);
    glVertex2i(w, 0);
    glTexCoord2d(s1, t1);
    glVertex2i(w, h);
    glTexCoord2d(s0, t1);
    glVertex2i(0, h);
    glEnd();
    glPixelStorei(GL_PACK_SKIP_PIXELS, x);
    glPixelStorei(GL_PACK_SKIP_ROWS, y);
    glReadPixels(viewport[0], viewport[1], w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels);
}

// A picture on its way to plain texels: its levels as read so far. Every
// level is read before any is stored again: re-specifying one level in
// another format moves the texture to new storage. A level's texels are
// left unset until its pieces are read over them: every piece is read before
// the level is stored.
struct PlainStore {
    unsigned int texture = 0;
    std::vector<std::unique_ptr<unsigned char[]>> levels;
    std::vector<GLint> widths, heights;
    int pieceWidth = 0, pieceHeight = 0; // the most a piece covers, within the frame
    size_t level = 0;                    // the next piece to read: level, then texel x and y
    int pieceX = 0, pieceY = 0;
};

// How much of a picture one piece covers: the whole frame when the budget
// allows it, else a square of about the budget (a step's cost is then the
// budget's, and the frame's colour it puts back is no larger than a piece).
void PieceSize(int frameWidth, int frameHeight, long texelBudget, int* width, int* height) {
    int side = std::max(frameWidth, frameHeight);
    if (texelBudget < static_cast<long>(frameWidth) * frameHeight)
        side = std::max(64, static_cast<int>(std::sqrt(static_cast<double>(texelBudget))));
    *width = std::min(frameWidth, side);
    *height = std::min(frameHeight, side);
}

enum class PlainProgress { NotNow, Partly, Done };

// Does as much of storing `job`'s picture plain as reads about `texelBudget`
// texels (at least one piece), or stores the levels once all are read and
// the rest of the budget covers them. The picture stays as it was, filters
// and levels included, until the call that stores it; the frame's colour is
// put back on every call.
PlainProgress StorePlainPart(PlainStore& job, unsigned int texture, long texelBudget) {
    if (texture == 0) return PlainProgress::Done;
    GLint renderMode = 0, bound = 0, viewport[4] = {0, 0, 0, 0}, bits[3] = {0, 0, 0};
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint compressed = GL_FALSE, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    // Only opaque DXT1 (GL_COMPRESSED_RGB_S3TC_DXT1_EXT): the frame has no
    // alpha to carry a picture's own.
    const bool canDecode = compressed && format == 0x83F0 && renderMode == GL_RENDER &&
                           bits[0] == 8 && bits[1] == 8 && bits[2] == 8 && viewport[2] > 0 &&
                           viewport[3] > 0;
    if (!canDecode) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        return compressed ? PlainProgress::NotNow : PlainProgress::Done;
    }
    const int frameWidth = viewport[2], frameHeight = viewport[3];
    // A frame now smaller than the pieces this picture started with starts
    // it again, in pieces the frame holds.
    if (job.texture != texture || job.pieceWidth > frameWidth || job.pieceHeight > frameHeight) {
        job = PlainStore();
        job.texture = texture;
        PieceSize(frameWidth, frameHeight, texelBudget, &job.pieceWidth, &job.pieceHeight);
        for (int level = 0;; ++level) {
            GLint w = 0, h = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
            if (w == 0 || h == 0) break;
            job.widths.push_back(w);
            job.heights.push_back(h);
        }
        job.levels.resize(job.widths.size());
    }

    GLint minFilter = 0, magFilter = 0, baseLevel = 0, maxLevel = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &baseLevel);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);

    glPushAttrib(AllGL11AttribBits);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    long texelsRead = 0;
    if (job.level < job.levels.size()) {
        // The frame's colour under the corner the pieces are drawn into: no
        // more of it than a piece or the largest level covers, so a small
        // picture or a small piece costs a small read.
        const int savedWidth =
            std::max(1, std::min(job.pieceWidth, static_cast<int>(job.widths[0])));
        const int savedHeight =
            std::max(1, std::min(job.pieceHeight, static_cast<int>(job.heights[0])));
        std::vector<unsigned char> frame(static_cast<size_t>(savedWidth) * savedHeight * 4);
        glReadPixels(viewport[0], viewport[1], savedWidth, savedHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                     frame.data());

        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, frameWidth, 0, frameHeight, -1, 1);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        for (GLenum off :
             {GL_BLEND, GL_DEPTH_TEST, GL_FOG, GL_LIGHTING, GL_ALPHA_TEST, GL_SCISSOR_TEST,
              GL_CULL_FACE, GL_DITHER, GL_STENCIL_TEST, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
            glDisable(off);
        glEnable(GL_TEXTURE_2D);
        glDepthMask(GL_FALSE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        while (job.level < job.levels.size() && texelsRead < texelBudget) {
            const int w = job.widths[job.level], h = job.heights[job.level];
            std::unique_ptr<unsigned char[]>& texels = job.levels[job.level];
            if (!texels) texels.reset(new unsigned char[static_cast<size_t>(w) * h * 4]);
            ReadPieceAsSampled(static_cast<int>(job.level), w, h, job.pieceX, job.pieceY,
                               job.pieceWidth, job.pieceHeight, viewport, texels.get());
            texelsRead += static_cast<long>(std::min(job.pieceWidth, w - job.pieceX)) *
                          std::min(job.pieceHeight, h - job.pieceY);
            job.pieceX += job.pieceWidth;
            if (job.pieceX >= w) {
                job.pieceX = 0;
                job.pieceY += job.pieceHeight;
                if (job.pieceY >= h) {
                    job.pieceY = 0;
                    ++job.level;
                }
            }
        }

        // The frame as it was.
        glDisable(GL_TEXTURE_2D);
        glPixelZoom(1, 1);
        // A quarter pixel in, so the position is surely inside the view and
        // the first pixel still lands on the corner.
        glRasterPos2f(0.25f, 0.25f);
        glDrawPixels(savedWidth, savedHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());

        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }

    long texelsToStore = 0;
    for (size_t level = 0; level < job.levels.size(); ++level)
        texelsToStore += static_cast<long>(job.widths[level]) * job.heights[level];
    const bool store = job.level >= job.levels.size() &&
                       (texelsRead == 0 || texelsRead + texelsToStore <= texelBudget);
    if (store) {
        for (size_t level = 0; level < job.levels.size(); ++level)
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGB8, job.widths[level],
                         job.heights[level], 0, GL_RGBA, GL_UNSIGNED_BYTE, job.levels[level].get());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, baseLevel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
    glPopClientAttrib();
    glPopAttrib();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    if (!store) return PlainProgress::Partly;
    job = PlainStore();
    return PlainProgress::Done;
}

// Names done so far; the show's textures are named 1 to about a hundred, so
// a small table serves (a larger name is simply looked at again).
constexpr unsigned int PlainMemoSize = 4096;
bool PlainAlready[PlainMemoSize];
bool PlainCopiesWanted = true;
PlainStore StepStore; // the picture StoreTexturePlainStep is working through

bool KnownPlain(unsigned int texture) {
    return texture < PlainMemoSize && PlainAlready[texture];
}

void RememberPlain(unsigned int texture) {
    if (texture < PlainMemoSize) PlainAlready[texture] = true;
}

} // namespace

bool StoreTexturePlain(unsigned int texture) {
    PlainStore job;
    return StorePlainPart(job, texture, std::numeric_limits<long>::max()) == PlainProgress::Done;
}

void StoreTexturePlainOnce(unsigned int texture) {
    if (!PlainCopiesWanted || KnownPlain(texture)) return;
    if (StoreTexturePlain(texture)) RememberPlain(texture);
}

bool StoreTexturePlainStep(unsigned int texture, long texelBudget) {
    if (!PlainCopiesWanted || KnownPlain(texture)) return true;
    if (StorePlainPart(StepStore, texture, texelBudget) != PlainProgress::Done) return false;
    RememberPlain(texture);
    return true;
}

void ClampBoundTextureToEdgeWherePlain() {
    if (!PlainCopiesWanted) return;
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
        GLint mode = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, wrap, &mode);
        if (mode == GL_CLAMP) glTexParameteri(GL_TEXTURE_2D, wrap, GL_CLAMP_TO_EDGE);
    }
}

bool PlainCopiesPayOn(const char* renderer) {
    if (renderer == nullptr) return false;
    // Mesa's software renderers; a graphics card samples compressed
    // pictures at full speed.
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(renderer, name)) return true;
    return false;
}

void UsePlainCopies(bool use) {
    PlainCopiesWanted = use;
}

bool PlainCopiesInUse() {
    return PlainCopiesWanted;
}

bool TextureKnownPlain(unsigned int texture) {
    return KnownPlain(texture);
}
