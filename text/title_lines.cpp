#include "text/title_lines.h"

#include "platform/gl.h"

#include <cstring>

#include "platform/random.h"
#include "draw/fog_lighting.h"
#include "text/glyph_text.h"
#include "draw/attrib_groups.h"

float TitleDepth = -1001.0f;
char TitleTextMemo[TitleMemoLength] = {};

namespace {

// Compares the first 11 characters of text with the memo and copies them in.
// Stops reading at the terminator: a short text is never read past its end,
// and the positions after it count as zero.
bool TitleTextChanged(const char* text) {
    bool changed = false;
    bool ended = false;
    for (int i = 0; i < TitleMemoLength; ++i) {
        const char c = ended ? 0 : text[i];
        if (c == 0) ended = true;
        if (TitleTextMemo[i] != c) changed = true;
        TitleTextMemo[i] = c;
    }
    return changed;
}

} // namespace

void DrawSpacedTitle(const char* text, float speed, int fog) {
    // A new text (and the very first call) starts again close by; the same
    // text flies on, past the viewer if nobody changes it.
    if (TitleTextChanged(text)) TitleDepth = -80600.0f;
    if (TitleDepth < -500) TitleDepth = -8.0f;

    glPushAttrib(GL_FOG_BIT);
    glLoadIdentity();
    // Thick black fog: a far line is nearly black, which the additive blend
    // turns into nothing, so the line brightens as it comes closer.
    glFogf(GL_FOG_DENSITY, 0.1f);
    if (fog == 1) SetFog(1);
    TitleDepth += speed;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    const int length = static_cast<int>(std::strlen(text));
    const int half = length / 2;
    // Every other tile of a spaced title is a blank, which shows nothing here.
    const bool skipBlanks = BlankTilesAddNothing();
    const bool crop = skipBlanks && GlyphTilesPayToCrop(3 * TitleDepth);
    for (int i = 0; i <= length; ++i) {
        if (skipBlanks && (text[i] == ' ' || text[i] == 0)) {
            BindGlyph(text[i]); // bound all the same: a character without a glyph shows it
            continue;
        }
        glPushMatrix();
        if (crop)
            DrawGlyphTileOverItsInk(text[i], static_cast<float>(i - half), 0.0f, 3 * TitleDepth);
        else
            DrawGlyphTile(text[i], static_cast<float>(i - half), 0.0f, 3 * TitleDepth);
        glPopMatrix();
    }
    glDisable(GL_BLEND);
    glPopAttrib();
    // Outside the bracket, whatever fog the caller had: the next scene starts
    // with fog off and density 0.4.
    glFogf(GL_FOG_DENSITY, 0.4f);
    SetFog(0);
}

// resetMode 0, the only value the show passes, draws every letter from a
// fresh identity matrix; no other value has a meaning of its own.
void DrawWobblyWord(const char* text, float depth, float, float xOffset, float yOffset) {
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    // Only the copy matters here: a title given the same leading characters
    // next would carry on from this word's depth.
    TitleTextChanged(text);
    TitleDepth = -3.0f;
    const int length = static_cast<int>(std::strlen(text));
    const int half = length / 2;
    const bool skipBlanks = BlankTilesAddNothing();
    for (int i = 0; i <= length; ++i) {
        if (skipBlanks && (text[i] == ' ' || text[i] == 0)) {
            // The blank's tilt is taken all the same, so every later number
            // of the show stays where it was. Nothing is bound: each letter's
            // binding is undone after it anyway.
            NextRandom();
            continue;
        }
        glLoadIdentity();
        glPushAttrib(AllGL11AttribBits);
        glPushMatrix();
        // The tilt also swings the letter along an arc about the centre.
        glRotated(NextRandom() % 25, 0, 0, 1);
        const float x = static_cast<float>(5 * (0.5 * i - (half - 0.5 * half) + xOffset));
        const float y = static_cast<float>(5 * (yOffset - 0.2));
        const float z = static_cast<float>(5 * (depth - 1.4));
        DrawGlyphTile(text[i], x, y, z);
        glPopMatrix();
        glPopAttrib();
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}
