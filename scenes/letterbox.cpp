#include "scenes/letterbox.h"

#include "platform/gl.h"

float LetterboxOffset = 3.0f;

namespace {

// One horizontal strip: a quad laid out along local x and turned a quarter
// round the view axis, so its local x becomes screen-downward y and its long
// local y runs across the whole screen from x = -18 to 23 at depth -2.8.
void DrawLetterboxStrip(float red, float green, float blue, double centreY, float x0, float x1) {
    glPushMatrix();
    glTranslated(-17.0, centreY, -1.8);
    glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
    glColor4f(red, green, blue, 0.0f);
    glBegin(GL_QUADS);
    glVertex3f(x1, 40.0f, -1.0f);
    glVertex3f(x1, -1.0f, -1.0f);
    glVertex3f(x0, -1.0f, -1.0f);
    glVertex3f(x0, 40.0f, -1.0f);
    glEnd();
    glPopMatrix();
}

} // namespace

void DrawLetterbox(int mode) {
    // Mode 1 would pull the bars back towards their resting place; they start
    // there, so in the show they never move.
    if (mode == 1 && LetterboxOffset > 3.0f)
        LetterboxOffset = static_cast<float>(LetterboxOffset - 0.02);

    glPushAttrib(0xFFFFF);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes: the last frame of the middle part draws the bars a
    // second time over the logo and the scroller, and the first pass has
    // already left exactly this depth wherever depth writes were on. Inside
    // the bracket, so the depth function of the rest of the frame is kept.
    glDepthFunc(GL_LEQUAL);
    // Name 0 never holds a picture: the strips show their plain colour.
    glBindTexture(GL_TEXTURE_2D, 0);
    // Alpha 0 throughout: with blending off (as the show always draws them)
    // the bars are opaque; with additive blending on they would add nothing.
    const double offset = LetterboxOffset;
    DrawLetterboxStrip(0.0f, 0.0f, 0.0f, 0.5 - offset, -0.03f, 1.0f);
    DrawLetterboxStrip(0.8f, 0.5f, 0.8f, 1.53 - offset, 0.99f, 1.0f);
    DrawLetterboxStrip(0.8f, 0.5f, 0.8f, offset + 0.4, 0.99f, 1.0f);
    DrawLetterboxStrip(0.0f, 0.0f, 0.0f, offset + 0.41, -0.03f, 1.0f);
    glPopAttrib();
    // After the bracket, so it stays: the logo drawn next must not be hidden
    // by what is already in the depth buffer.
    glDisable(GL_DEPTH_TEST);
}
