#include "scenes/point_word.h"

#include "platform/gl.h"

#include "platform/random.h"

float WordSpin = 0;

namespace {

// The letters as rectangles, every bound inclusive: x from, x to, y from, y to.
struct LetterBox {
    float x0, x1, y0, y1;
};
constexpr LetterBox WordLetters[14] = {
    // E: the spine and three arms
    {-10, -6, 6, 9},
    {-12, -10, -9, 9},
    {-10, -8, -1, 1},
    {-10, -6, -9, -6},
    // N: two posts and a diagonal in four steps
    {-4, -2, -9, 9},
    {-2, -1, 4.5f, 9},
    {-1, 0, 0, 4.5f},
    {0, 1, -4.5f, 0},
    {1, 2, -9, -4.5f},
    {2, 4, -9, 9},
    // D: the post, the two bars and the rounded side
    {6, 8, -9, 9},
    {8, 10, 6, 9},
    {8, 10, -9, -6},
    {10, 12, -8, 8},
};

} // namespace

bool PointWordSampleLit(float x, float y) {
    for (const LetterBox& box : WordLetters) {
        if (x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1) return true;
    }
    return false;
}

void DrawPointWord() {
    glPushAttrib(0xFFFFF);
    glLoadIdentity();
    glColor4f(0.9f, 1.0f, 0.6f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
    glTranslatef(0.0f, 0.0f, -20.0f);
    glRotatef(WordSpin, 1.0f, 1.0f, 1.0f);
    glPushMatrix();
    // The grid is stepped in single precision on purpose: the drift of the
    // accumulated 0.4 (-10.0000019 rather than -10, 11.999995 at the end)
    // decides which side of a letter's edge a sample falls, and so the shape
    // of the word.
    for (float x = -12.0f; x <= 12.0f; x = static_cast<float>(x + 0.4)) {
        for (float y = -12.0f; y <= 12.0f; y = static_cast<float>(y + 0.4)) {
            if (!PointWordSampleLit(x, y)) continue;
            // A short column of four dots going back in depth, each pushed
            // sideways by 0 or 1 anew every frame: the letters shimmer.
            glBegin(GL_POINTS);
            for (int k = 0; k < 4; ++k) {
                const int shift = NextRandom() % 2;
                glVertex3f(x + static_cast<float>(shift), y, static_cast<float>(-0.2 * k));
            }
            glEnd();
        }
    }
    glPopMatrix();
    glPopAttrib();
    WordSpin = static_cast<float>(WordSpin + 0.5);
}
