#include "scenes/letterbox.h"

#include "platform/gl.h"

#include <cmath>
#include <initializer_list>

#include "draw/attrib_groups.h"

float LetterboxOffset = 3.0f;

namespace {

// One horizontal strip: a quad laid out along local x and turned a quarter
// round the view axis, so its local x becomes screen-downward y and its long
// local y runs across the whole screen from x = -18 to 23 at depth -2.8.
struct Strip {
    float red, green, blue;
    double centreY;
    float x0, x1;
};

constexpr double StripShiftX = -17.0;
constexpr double StripShiftZ = -1.8;
constexpr float StripFrom = -1.0f, StripTo = 40.0f, StripZ = -1.0f;

// Bottom to top: the black bar below, its lilac line, the line above and the
// black bar above.
void BarStrips(double offset, Strip strips[4]) {
    strips[0] = {0.0f, 0.0f, 0.0f, 0.5 - offset, -0.03f, 1.0f};
    strips[1] = {0.8f, 0.5f, 0.8f, 1.53 - offset, 0.99f, 1.0f};
    strips[2] = {0.8f, 0.5f, 0.8f, offset + 0.4, 0.99f, 1.0f};
    strips[3] = {0.0f, 0.0f, 0.0f, offset + 0.41, -0.03f, 1.0f};
}

void DrawLetterboxStrip(const Strip& s) {
    glPushMatrix();
    glTranslated(StripShiftX, s.centreY, StripShiftZ);
    glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
    glColor4f(s.red, s.green, s.blue, 0.0f);
    glBegin(GL_QUADS);
    glVertex3f(s.x1, StripTo, StripZ);
    glVertex3f(s.x1, StripFrom, StripZ);
    glVertex3f(s.x0, StripFrom, StripZ);
    glVertex3f(s.x0, StripTo, StripZ);
    glEnd();
    glPopMatrix();
}

// A strip's rectangle in window coordinates under the current projection and
// viewport (the strips are drawn from an identity modelview). False if it is
// not a rectangle parallel to the window's edges, wholly between the near and
// far planes.
struct WindowRect {
    double left, right, bottom, top;
};

bool StripInWindow(const Strip& s, const GLfloat p[16], const GLint viewport[4], WindowRect* out) {
    // The quarter turn takes local x to -y and local y to x.
    const double xs[2] = {StripShiftX + StripFrom, StripShiftX + StripTo};
    const double ys[2] = {s.centreY - s.x1, s.centreY - s.x0};
    const double z = StripShiftZ + StripZ;
    double wx[2][2], wy[2][2];
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            double clip[4];
            for (int k = 0; k < 4; ++k)
                clip[k] = p[k] * xs[i] + p[4 + k] * ys[j] + p[8 + k] * z + p[12 + k];
            if (!(clip[3] > 0) || std::fabs(clip[2]) > clip[3]) return false;
            wx[i][j] = viewport[0] + (clip[0] / clip[3] + 1.0) * 0.5 * viewport[2];
            wy[i][j] = viewport[1] + (clip[1] / clip[3] + 1.0) * 0.5 * viewport[3];
        }
    }
    constexpr double Even = 1e-3;
    if (std::fabs(wx[0][0] - wx[0][1]) > Even || std::fabs(wx[1][0] - wx[1][1]) > Even ||
        std::fabs(wy[0][0] - wy[1][0]) > Even || std::fabs(wy[0][1] - wy[1][1]) > Even)
        return false;
    out->left = std::fmin(wx[0][0], wx[1][0]);
    out->right = std::fmax(wx[0][0], wx[1][0]);
    out->bottom = std::fmin(wy[0][0], wy[0][1]);
    out->top = std::fmax(wy[0][0], wy[0][1]);
    return true;
}

// The window rows [from, to) the black bars leave to the scene, less a row
// of margin on each side of what they cover, within the viewport. False when
// the bars cover no whole row of it.
bool RowsLeftByBars(int* from, int* to) {
    GLfloat p[16];
    GLint viewport[4];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetIntegerv(GL_VIEWPORT, viewport);
    Strip strips[4];
    BarStrips(LetterboxOffset, strips);
    const double left = viewport[0], right = viewport[0] + viewport[2];
    const double bottom = viewport[1], top = viewport[1] + viewport[3];
    int keepFrom = viewport[1], keepTo = viewport[1] + viewport[3];
    WindowRect r;
    // A row is covered where its pixel centres are inside the rectangle.
    if (StripInWindow(strips[0], p, viewport, &r) && r.left <= left - 1 && r.right >= right + 1 &&
        r.bottom <= bottom - 1)
        keepFrom = static_cast<int>(std::ceil(r.top - 0.5)) - 1;
    if (StripInWindow(strips[3], p, viewport, &r) && r.left <= left - 1 && r.right >= right + 1 &&
        r.top >= top + 1)
        keepTo = static_cast<int>(std::floor(r.bottom - 0.5)) + 2;
    if (keepFrom < viewport[1]) keepFrom = viewport[1];
    if (keepTo > viewport[1] + viewport[3]) keepTo = viewport[1] + viewport[3];
    if (keepTo < keepFrom) keepTo = keepFrom;
    *from = keepFrom;
    *to = keepTo;
    return keepFrom > viewport[1] || keepTo < viewport[1] + viewport[3];
}

bool NarrowingInUse = true;
bool NarrowingStopped = false;
bool DepthFarThisFrame = false;
// The narrowing of this frame that its bars have still to cover.
bool NarrowedThisFrame = false;
int NarrowedFrom = 0, NarrowedTo = 0;

// Whether the bars about to be drawn (in DrawLetterbox's own state) paint
// every pixel of the rows left out of this frame, whatever was under them.
bool BarsCoverWhatWasLeftOut() {
    GLint renderMode = 0;
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    if (renderMode != GL_RENDER) return false;
    for (GLenum on : {GL_BLEND, GL_ALPHA_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE})
        if (glIsEnabled(on)) return false;
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    if (!mask[0] || !mask[1] || !mask[2] || !mask[3]) return false;
    GLint polygonMode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL) return false;
    int from = 0, to = 0;
    if (!RowsLeftByBars(&from, &to)) return false;
    // The rows left out below `NarrowedFrom` and from `NarrowedTo` up must be
    // among those the bars cover now.
    return NarrowedFrom <= from && NarrowedTo >= to;
}

} // namespace

void NoteFrameCleared() {
    // A narrowed frame that no bars followed: the rows left out showed.
    if (NarrowedThisFrame) NarrowingStopped = true;
    NarrowedThisFrame = false;
    GLboolean depthWrites = GL_FALSE;
    GLfloat clearDepth = 0.0f;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    DepthFarThisFrame = depthWrites && clearDepth == 1.0f && !glIsEnabled(GL_SCISSOR_TEST);
}

void UseRowsBetweenBars(bool use) {
    NarrowingInUse = use;
    NarrowingStopped = false;
    NarrowedThisFrame = false;
}

bool RowsBetweenBarsStopped() {
    return NarrowingStopped;
}

RowsBetweenBars::RowsBetweenBars() {
    if (!NarrowingInUse || NarrowingStopped || !DepthFarThisFrame) return;
    if (glIsEnabled(GL_SCISSOR_TEST) || glIsEnabled(GL_DEPTH_TEST)) return;
    GLint renderMode = 0;
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    if (renderMode != GL_RENDER) return;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    int from = 0, to = 0;
    if (!RowsLeftByBars(&from, &to)) return;
    glGetIntegerv(GL_SCISSOR_BOX, savedBox);
    glScissor(viewport[0], from, viewport[2], to - from);
    glEnable(GL_SCISSOR_TEST);
    narrowed = true;
    // Over two narrowings in one frame, a row is left out if either left it out.
    if (!NarrowedThisFrame || from > NarrowedFrom) NarrowedFrom = from;
    if (!NarrowedThisFrame || to < NarrowedTo) NarrowedTo = to;
    NarrowedThisFrame = true;
}

RowsBetweenBars::~RowsBetweenBars() {
    if (!narrowed) return;
    glDisable(GL_SCISSOR_TEST);
    glScissor(savedBox[0], savedBox[1], savedBox[2], savedBox[3]);
}

void DrawLetterbox(int mode) {
    // Mode 1 would pull the bars back towards their resting place; they start
    // there, so in the show they never move.
    if (mode == 1 && LetterboxOffset > 3.0f)
        LetterboxOffset = static_cast<float>(LetterboxOffset - 0.02);

    glPushAttrib(AllGL11AttribBits);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes: the last frame of the middle part draws the bars a
    // second time over the logo and the scroller, and the first pass has
    // already left exactly this depth wherever depth writes were on. Inside
    // the bracket, so the depth function of the rest of the frame is kept.
    glDepthFunc(GL_LEQUAL);
    // Name 0 never holds a picture: the strips show their plain colour.
    glBindTexture(GL_TEXTURE_2D, 0);
    if (NarrowedThisFrame) {
        if (!BarsCoverWhatWasLeftOut()) NarrowingStopped = true;
        NarrowedThisFrame = false;
    }
    // Alpha 0 throughout: with blending off (as the show always draws them)
    // the bars are opaque; with additive blending on they would add nothing.
    Strip strips[4];
    BarStrips(LetterboxOffset, strips);
    for (const Strip& s : strips)
        DrawLetterboxStrip(s);
    glPopAttrib();
    // After the bracket, so it stays: the logo drawn next must not be hidden
    // by what is already in the depth buffer.
    glDisable(GL_DEPTH_TEST);
}
