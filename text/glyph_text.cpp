#include "text/glyph_text.h"

#include "platform/gl.h"

#include "assets/textures.h"
#include "scenes/plain_texture.h"
#include "text/demo_stage.h"
#include "scenes/facing_quad.h"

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

void DrawGlyphTile(char character, float x, float y, float z) {
    if (const TextureId* glyph = FindGlyphTexture(character)) {
        // From the music on, big letters (the scroller, the titles) fill much
        // of the screen: each glyph is then sampled plain, the same picture.
        // The console has time to spare, and its first frame is the one the
        // start-up hurries to, so it leaves them as they are.
        if (DemoStage != 1) StoreTexturePlainOnce(*glyph);
        glBindTexture(GL_TEXTURE_2D, *glyph);
    }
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
    glPushAttrib(0xFFFFF);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glPushMatrix();
    for (int i = 0;; ++i) {
        glLoadIdentity();
        // Read on every character: the console and the closing error screen
        // are green (dim while the console fades out), the music scenes white.
        if (DemoStage == 1 || DemoStage == 4) {
            if (ConsoleStep == 8)
                glColor4f(0.0f, 0.1f, 0.0f, 1.0f);
            else
                glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
        } else {
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        }
        DrawGlyphTile(text[i], GlyphColumnX(i, column), GlyphRowY(row), GlyphDepthZ(depth));
        if (text[i] == 0) break;
    }
    glPopMatrix();
    glPopAttrib();
    // Outside the saved bracket on purpose: the scenes drawn after a static
    // line rely on blending being off and depth writes being on.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}
