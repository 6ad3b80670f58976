#include "text/glyph_text.h"

#include "platform/gl.h"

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

} // namespace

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
    for (int i = 0;; ++i) {
        if (skipBlanks && (text[i] == ' ' || text[i] == 0)) {
            // Bound all the same: a character without a glyph shows it.
            BindGlyph(text[i]);
        } else {
            glLoadIdentity();
            // Set again for every character.
            glColor4f(TextLineColour[0], TextLineColour[1], TextLineColour[2], TextLineColour[3]);
            DrawGlyphTile(text[i], GlyphColumnX(i, column), GlyphRowY(row), GlyphDepthZ(depth));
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
