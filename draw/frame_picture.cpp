/*
 * Copies the viewport's colour into a texture once and paints it back on later frames. A caller
 * asks Holds with a key describing the picture: when it answers true, Draw replaces the caller's
 * own painting, otherwise the caller paints and calls Take with that key. The viewport is stored
 * at the end of the key, so moving or resizing it also makes the copy stale. A texture name of 0
 * means that nothing is kept, and every method needs the GL context to be current.
 */
#include "draw/frame_picture.h"

#include "platform/gl.h"

#include <algorithm>
#include <cstring>

#include "draw/attrib_groups.h"

namespace {

// The smallest power of two not below n: 800 gives 1024, 1024 stays 1024, and anything up to 1
// gives 1.
int NextPowerOfTwo(int n) {
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// The viewport, as the copy is tied to it.
void ReadViewport(GLint viewport[4]) {
    viewport[0] = viewport[1] = viewport[2] = viewport[3] = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
}

} // namespace

bool FramePicture::StillOurs() const {
    if (texture_ == 0 || glIsTexture(texture_) != GL_TRUE) return false;
    // A context made since may have given the name to a picture of its own:
    // ours has exactly our size.
    GLint bound = 0, w = 0, h = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return w == textureWidth_ && h == textureHeight_;
}

// The old copy goes first, so a false return leaves nothing kept, not the earlier picture.
bool FramePicture::Take(const std::vector<double>& key) {
    Forget();
    GLint viewport[4], renderMode = 0, largest = 0;
    ReadViewport(viewport);
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    const int w = viewport[2], h = viewport[3];
    if (renderMode != GL_RENDER || w <= 0 || h <= 0) return false;
    // A power of two each way, so that OpenGL 1.1 takes it as well.
    const int tw = NextPowerOfTwo(w), th = NextPowerOfTwo(h);
    if (tw > largest || th > largest) return false;

    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 4);
    glReadPixels(viewport[0], viewport[1], w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // Texels beyond the viewport's w x h stay zero; Draw's texture coordinates stop short of them.
    std::vector<unsigned char> texels(static_cast<size_t>(tw) * th * 4, 0);
    // Row by row, because the strides differ: at 800 pixels wide a row read is 3200 bytes, a
    // texture row 4096.
    for (int y = 0; y < h; ++y)
        std::memcpy(&texels[static_cast<size_t>(y) * tw * 4], &rows[static_cast<size_t>(y) * w * 4],
                    static_cast<size_t>(w) * 4);

    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Only level 0 exists, so the texture is complete only with a minifying filter that uses no
    // mipmaps.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Texel for pixel: nearest, and the edge never wraps round.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glPopClientAttrib();

    texture_ = name;
    width_ = w;
    height_ = h;
    textureWidth_ = tw;
    textureHeight_ = th;
    key_ = key;
    key_.insert(key_.end(), viewport, viewport + 4);
    return true;
}

bool FramePicture::Holds(const std::vector<double>& key) const {
    // The stored key is four values longer, for the viewport; checking sizes first keeps the
    // comparison below within both vectors.
    if (texture_ == 0 || key.size() + 4 != key_.size()) return false;
    if (!std::equal(key.begin(), key.end(), key_.begin())) return false;
    GLint viewport[4];
    ReadViewport(viewport);
    for (int i = 0; i < 4; ++i)
        if (key_[key.size() + i] != viewport[i]) return false;
    return StillOurs();
}

void FramePicture::Draw() const {
    if (texture_ == 0) return;
    // The attribute stack does not hold the matrices, so each of the three is pushed on its own
    // stack.
    glPushAttrib(AllGL11AttribBits);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (GLenum off : {GL_BLEND, GL_DEPTH_TEST, GL_FOG, GL_LIGHTING, GL_ALPHA_TEST, GL_SCISSOR_TEST,
                       GL_CULL_FACE, GL_STENCIL_TEST, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
        glDisable(off);
    glEnable(GL_TEXTURE_2D);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The viewport's corners in clip space; pixel centre x + 0.5 samples
    // s = (x + 0.5) / textureWidth, the middle of texel x.
    const float s = static_cast<float>(width_) / textureWidth_;
    // An 800 x 600 viewport in a 1024 x 1024 texture gives s = 0.78125 and t = 0.5859375.
    const float t = static_cast<float>(height_) / textureHeight_;
    // glReadPixels delivers the bottom row first, so t = 0 belongs at the bottom and nothing is
    // flipped.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(s, 0.0f);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(s, t);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, t);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    // The modelview stack is still the selected one here, so it is popped first.
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib(); // the matrix mode with the rest
}

// A name that fails StillOurs is dropped without deleting, since it may now belong to another
// picture.
void FramePicture::Forget() {
    if (StillOurs()) glDeleteTextures(1, &texture_);
    texture_ = 0;
    key_.clear();
}
