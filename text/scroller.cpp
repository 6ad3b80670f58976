#include "text/scroller.h"

#include "platform/gl.h"

#include <cstring>

#include "text/glyph_text.h"
#include "draw/attrib_groups.h"

ScrollerSlot ScrollerSlots[ScrollerSlotCount];
float ScrollerDepth = 40.0f;
int MessageCursor = 0;
int MessageLength = 0;

// 145 characters of greeting and 39 blanks, so the line runs empty for a
// while before "1st" comes round again.
const char ScrollerMessage[] =
    "1st official alefest of #vortak.hope you like the music, gfx n code, please don't look too "
    "much into details that's just a alefest after all !!!!"
    "                                       ";
static_assert(sizeof ScrollerMessage - 1 == 184);

void ResetScroller() {
    for (int i = 0; i < ScrollerSlotCount; ++i) {
        ScrollerSlots[i].x = static_cast<float>(i);
        ScrollerSlots[i].character = ' ';
    }
}

void DrawScroller() {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    if (MessageLength <= 0) MessageLength = static_cast<int>(std::strlen(ScrollerMessage));

    glPushAttrib(AllGL11AttribBits);
    glPushMatrix();
    // A third of the message is blanks, which show nothing here.
    const bool skipBlanks = BlankTilesAddNothing();
    const bool crop =
        skipBlanks && GlyphTilesPayToCrop(static_cast<float>((-2.0 - ScrollerDepth) * 3.5));
    for (ScrollerSlot& slot : ScrollerSlots) {
        // The glide steps once per slot, so the line arrives 0.1 per call and
        // the later slots of a call stand a hair nearer than the first.
        if (ScrollerDepth > 0) ScrollerDepth = static_cast<float>(ScrollerDepth - 0.005);
        if (skipBlanks && slot.character == ' ') {
            BindGlyph(' '); // bound all the same: a character without a glyph shows it
        } else {
            glLoadIdentity();
            const float x = static_cast<float>(slot.x / 2.0 * 3.5);
            const float z = static_cast<float>((-2.0 - ScrollerDepth) * 3.5);
            if (crop)
                DrawGlyphTileOverItsInk(slot.character, x, -6.25f, z);
            else
                DrawGlyphTile(slot.character, x, -6.25f, z);
        }
        slot.x = static_cast<float>(slot.x - 0.035);
        // Past the left edge: back in at the right, outside the screen, with
        // the next character; the cursor wraps before it is read, never after.
        if (slot.x < -6.0f) {
            if (MessageCursor >= MessageLength) MessageCursor = 0;
            slot.character = ScrollerMessage[MessageCursor];
            slot.x = 14.0f;
            ++MessageCursor;
        }
    }
    glPopMatrix();
    glPopAttrib();
    // Outside the bracket: the logo after the line expects blending off, and
    // the film strip of the next frame relies on the additive function.
    glDisable(GL_BLEND);
}
