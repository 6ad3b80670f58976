#include "text/glyph_text.h"

#include "platform/gl.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/textures.h"
#include "draw/plain_texture.h"
#include "draw/facing_quad.h"
#include "draw/attrib_groups.h"

namespace {

// The marks that have a picture, in the order of MarkGlyphTextures.
constexpr char GlyphMarks[] = ".()!?:=+-_\"'@,<>*\\/%";
static_assert(sizeof GlyphMarks - 1 == 20);

// The glyph texture of a character, or nullptr when the font has none
// (upper case, other marks, control codes and codes 80 to FF).
const TextureId* FindGlyphTexture(char character) {
    if (character == ' ' || character == 0) return &BlankGlyphTexture;
    if (character >= 'a' && character <= 'z') return &LetterGlyphTextures[character - 'a'];
    if (character >= '0' && character <= '9') return &DigitGlyphTextures[character - '0'];
    if (character == '#') return &NumberSignGlyphTexture;
    for (int i = 0; i < 20; ++i) {
        if (GlyphMarks[i] == character) return &MarkGlyphTextures[i];
    }
    return nullptr;
}

// Where a plain glyph picture is not black, level by level: the texel box
// [x0, x1] x [y0, y1] (empty when x0 > x1).
struct InkBox {
    int width = 0, height = 0, x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};
struct GlyphInk {
    int width = 0, height = 0; // the picture it was measured on, level 0
    std::vector<InkBox> levels;
};
constexpr unsigned int InkMemoSize = 4096;
GlyphInk InkMemo[InkMemoSize];

// The bound picture's ink, measured on first use, or nullptr when it cannot
// be known exactly (a compressed picture, whose texels read back may be
// rounded otherwise than the sampler does, or a name past the memo).
const GlyphInk* BoundGlyphInk() {
    GLint bound = 0, w = 0, h = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const unsigned int name = static_cast<unsigned int>(bound);
    if (name == 0 || name >= InkMemoSize || !TextureKnownPlain(name)) return nullptr;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    GlyphInk& ink = InkMemo[name];
    if (ink.width == w && ink.height == h && !ink.levels.empty()) return &ink;
    ink = GlyphInk();
    std::vector<unsigned char> texels;
    for (int level = 0;; ++level) {
        InkBox box;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &box.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &box.height);
        if (box.width <= 0 || box.height <= 0) break;
        texels.assign(static_cast<size_t>(box.width) * box.height * 4, 0);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glPopClientAttrib();
        box.x0 = box.width;
        box.y0 = box.height;
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x) {
                const unsigned char* t = &texels[(static_cast<size_t>(y) * box.width + x) * 4];
                if (t[0] | t[1] | t[2]) {
                    box.x0 = std::min(box.x0, x);
                    box.x1 = std::max(box.x1, x);
                    box.y0 = std::min(box.y0, y);
                    box.y1 = std::max(box.y1, y);
                }
            }
        ink.levels.push_back(box);
    }
    if (ink.levels.empty()) return nullptr;
    ink.width = w;
    ink.height = h;
    return &ink;
}

// The part of the screen where the tile drawn now with the bound glyph may
// sample ink, as a scissor box, or false where it cannot be bounded: the
// tile must lie parallel to the screen (so the picture maps onto it
// affinely), wholly in front of the eye. The box takes in every level the
// sampler may use, one more than the picture's scale on the screen asks for,
// each level's ink grown by the texel its filter reaches, and a pixel more.
bool GlyphInkScissorBox(const GlyphInk& ink, GLint box[4]) {
    GLfloat m[16], p[16];
    GLint viewport[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The tile's corners as the facing quad has them, at texture corners
    // (0, 1), (0, 0), (1, 0) and (1, 1), in window coordinates. All four at
    // one clip w: the tile lies parallel to the screen.
    const double corner[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    double win[4][2], w0 = 0;
    for (int k = 0; k < 4; ++k) {
        const double v[4] = {corner[k][0], corner[k][1], -1, 1};
        double eye[4], clip[4];
        for (int r = 0; r < 4; ++r)
            eye[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
        for (int r = 0; r < 4; ++r)
            clip[r] = p[r] * eye[0] + p[4 + r] * eye[1] + p[8 + r] * eye[2] + p[12 + r] * eye[3];
        if (!(clip[3] > 0) || std::fabs(clip[2]) > clip[3]) return false;
        if (k == 0) w0 = clip[3];
        if (std::fabs(clip[3] - w0) > 1e-6 * w0) return false;
        win[k][0] = viewport[0] + (clip[0] / clip[3] + 1) * 0.5 * viewport[2];
        win[k][1] = viewport[1] + (clip[1] / clip[3] + 1) * 0.5 * viewport[3];
    }
    // Screen position = origin + s * across + t * up, with (s, t) = (0, 0)
    // at the second corner.
    const double ox = win[1][0], oy = win[1][1];
    const double ax = win[2][0] - ox, ay = win[2][1] - oy; // s from 0 to 1
    const double ux = win[0][0] - ox, uy = win[0][1] - oy; // t from 0 to 1
    const double det = ax * uy - ay * ux;
    if (std::fabs(det) < 1e-9) return false;
    // Texture coordinates per pixel, and the most texels a pixel can span.
    const double dsdx = uy / det, dsdy = -ux / det, dtdx = -ay / det, dtdy = ax / det;
    const double rho = std::max((std::fabs(dsdx) * ink.width + std::fabs(dtdx) * ink.height),
                                (std::fabs(dsdy) * ink.width + std::fabs(dtdy) * ink.height));
    const int lastLevel = static_cast<int>(std::ceil(std::log2(std::max(rho, 1.0)))) + 1;

    double s0 = 1, s1 = 0, t0 = 1, t1 = 0;
    for (int level = 0; level < static_cast<int>(ink.levels.size()) && level <= lastLevel;
         ++level) {
        const InkBox& b = ink.levels[level];
        if (b.x0 > b.x1) continue;
        s0 = std::min(s0, (b.x0 - 1.0) / b.width);
        s1 = std::max(s1, (b.x1 + 2.0) / b.width);
        t0 = std::min(t0, (b.y0 - 1.0) / b.height);
        t1 = std::max(t1, (b.y1 + 2.0) / b.height);
    }
    if (s0 > s1) { // no ink at all: an empty box
        box[0] = viewport[0];
        box[1] = viewport[1];
        box[2] = box[3] = 0;
        return true;
    }
    // A picture that repeats brings ink from the far edge to a near one.
    GLint wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    if (wrapS == GL_REPEAT && (s0 < 0 || s1 > 1)) s0 = 0, s1 = 1;
    if (wrapT == GL_REPEAT && (t0 < 0 || t1 > 1)) t0 = 0, t1 = 1;
    s0 = std::max(s0, 0.0), s1 = std::min(s1, 1.0);
    t0 = std::max(t0, 0.0), t1 = std::min(t1, 1.0);

    double left = 1e30, right = -1e30, bottom = 1e30, top = -1e30;
    for (double s : {s0, s1})
        for (double t : {t0, t1}) {
            const double x = ox + s * ax + t * ux, y = oy + s * ay + t * uy;
            left = std::min(left, x), right = std::max(right, x);
            bottom = std::min(bottom, y), top = std::max(top, y);
        }
    const double x0 = std::max<double>(viewport[0], std::floor(left) - 1);
    const double y0 = std::max<double>(viewport[1], std::floor(bottom) - 1);
    const double x1 = std::min<double>(viewport[0] + viewport[2], std::ceil(right) + 1);
    const double y1 = std::min<double>(viewport[1] + viewport[3], std::ceil(top) + 1);
    box[0] = static_cast<GLint>(x0);
    box[1] = static_cast<GLint>(y0);
    box[2] = static_cast<GLint>(std::max(0.0, x1 - x0));
    box[3] = static_cast<GLint>(std::max(0.0, y1 - y0));
    return true;
}

} // namespace

bool MeasureGlyphInkAhead(unsigned int texture) {
    if (texture == 0 || texture >= InkMemoSize || !TextureKnownPlain(texture)) return false;
    GLint w = 0, h = 0, bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    const GlyphInk& known = InkMemo[texture];
    const bool measured = known.width == w && known.height == h && !known.levels.empty();
    if (!measured) BoundGlyphInk();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return !measured;
}

bool BlankTilesAddNothing() {
    // In feedback or selection the tiles themselves are what is asked for.
    GLint renderMode = 0;
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    if (renderMode != GL_RENDER) return false;
    if (!glIsEnabled(GL_BLEND) || !glIsEnabled(GL_TEXTURE_2D)) return false;
    if (glIsEnabled(GL_STENCIL_TEST)) return false;
    if (glIsEnabled(GL_DEPTH_TEST)) {
        // The test alone only keeps fragments out; writing depth would show.
        GLboolean depthWrites = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        if (depthWrites) return false;
    }
    if (glIsEnabled(GL_FOG)) {
        // Fog into black keeps a black tile black.
        GLfloat fog[4] = {1, 1, 1, 1};
        glGetFloatv(GL_FOG_COLOR, fog);
        if (fog[0] != 0 || fog[1] != 0 || fog[2] != 0) return false;
    }
    GLint destination = 0;
    GLint mode = 0;
    glGetIntegerv(GL_BLEND_DST, &destination);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    return destination == GL_ONE && (mode == GL_MODULATE || mode == GL_REPLACE);
}

float TextLineColour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
bool StoreGlyphsPlain = false;

void BindGlyph(char character) {
    if (const TextureId* glyph = FindGlyphTexture(character)) {
        if (StoreGlyphsPlain) StoreTexturePlainOnce(*glyph);
        glBindTexture(GL_TEXTURE_2D, *glyph);
        // The glyphs' edges are black, so their border never showed.
        if (StoreGlyphsPlain) ClampBoundTextureToEdgeWherePlain();
    }
}

void DrawGlyphTile(char character, float x, float y, float z) {
    BindGlyph(character);
    glTranslated(x, y, z);
    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
    DrawFacingQuad();
}

bool GlyphTilesPayToCrop(float z) {
    // A tile drawn from an identity matrix at (x, y, z) stands at eye depth
    // -(z + 1) and is 2 units high.
    const double depth = -(static_cast<double>(z) + 1.0);
    if (depth <= 0) return false;
    GLfloat p[16] = {};
    GLint viewport[4] = {0, 0, 0, 0};
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetIntegerv(GL_VIEWPORT, viewport);
    return p[5] * viewport[3] / depth >= 64.0;
}

void DrawGlyphTileOverItsInk(char character, float x, float y, float z) {
    BindGlyph(character);
    glTranslated(x, y, z);
    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
    const GlyphInk* ink =
        PlainCopiesInUse() && !glIsEnabled(GL_SCISSOR_TEST) ? BoundGlyphInk() : nullptr;
    GLint box[4];
    if (!ink || !GlyphInkScissorBox(*ink, box)) {
        DrawFacingQuad();
        return;
    }
    GLint saved[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, saved);
    glScissor(box[0], box[1], box[2], box[3]);
    glEnable(GL_SCISSOR_TEST);
    DrawFacingQuad();
    glDisable(GL_SCISSOR_TEST);
    glScissor(saved[0], saved[1], saved[2], saved[3]);
}

// The pitch is 0.86 as a float, doubled: neighbouring tiles overlap a little.
// The products are formed in double and rounded once, so positions do not
// depend on how the compiler keeps intermediates.
float GlyphColumnX(int i, float column) {
    return static_cast<float>((static_cast<double>(i) + column) * static_cast<double>(0.86f) * 2.0);
}

float GlyphRowY(float row) {
    return static_cast<float>(row * 2.6);
}

float GlyphDepthZ(float depth) {
    return static_cast<float>(depth * 2.8);
}

void DrawTextLine(const char* text, float column, float row, float depth) {
    glPushAttrib(AllGL11AttribBits);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glPushMatrix();
    const bool skipBlanks = BlankTilesAddNothing();
    const bool crop = skipBlanks && GlyphTilesPayToCrop(GlyphDepthZ(depth));
    for (int i = 0;; ++i) {
        if (skipBlanks && (text[i] == ' ' || text[i] == 0)) {
            // Bound all the same: a character without a glyph shows it.
            BindGlyph(text[i]);
        } else {
            glLoadIdentity();
            // Set again for every character.
            glColor4f(TextLineColour[0], TextLineColour[1], TextLineColour[2], TextLineColour[3]);
            const float x = GlyphColumnX(i, column), y = GlyphRowY(row), z = GlyphDepthZ(depth);
            if (crop)
                DrawGlyphTileOverItsInk(text[i], x, y, z);
            else
                DrawGlyphTile(text[i], x, y, z);
        }
        if (text[i] == 0) break;
    }
    glPopMatrix();
    glPopAttrib();
    // Outside the saved bracket on purpose: the scenes drawn after a static
    // line rely on blending being off and depth writes being on.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}
