#include "text/typed_text.h"

#include "platform/gl.h"

#include <cstring>

#include "text/glyph_text.h"

int TypingCursor = 0;
int TypingTick = 0;

void DrawTypedLine(const char* text, float column, float row, float depth) {
    const int length = static_cast<int>(std::strlen(text));
    if (TypingCursor == 0) TypingCursor = length - 1;

    glPushAttrib(0xFFFFF);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glLoadIdentity();
    for (int i = 0; i <= length - TypingCursor; ++i) {
        glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
        glPushMatrix();
        DrawGlyphTile(text[i], GlyphColumnX(i, column), GlyphRowY(row), GlyphDepthZ(depth));
        glPopMatrix();
    }
    // Inside the bracket, so the pop below undoes it: unlike a static line,
    // a typed line leaves blending and depth writes as it found them.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    // The cursor stops at 1, the caller's sign that the line is done; the last
    // character is never revealed here (the next step shows the whole line).
    if (TypingTick == 5) {
        --TypingCursor;
        TypingTick = 0;
        if (TypingCursor == 0) TypingCursor = 1;
    } else {
        ++TypingTick;
    }
    glPopAttrib();
}
