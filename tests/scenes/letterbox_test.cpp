// The letterbox bars in a real OpenGL context: where they land in window
// pixels under the demo's projection, what they leave switched on, and how
// they behave over a frame that was drawn before them.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scenes/letterbox.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/tile_feedback.h"
#include "tests/support/render_state.h"

namespace {

constexpr uint32_t Lilac = 0xCC80CCFF; // (0.8, 0.5, 0.8) in 8 bits
constexpr uint32_t Black = 0x000000FF;

class LetterboxTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        savedOffset = LetterboxOffset;
        // The render state the show starts from, then blending off as every
        // routine before the bars leaves it in orders 4 to 14.
        SetDemoProjection();
        glEnable(GL_TEXTURE_2D);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glColor4f(1, 1, 1, 1);
        glBindTexture(GL_TEXTURE_2D, 0);
        ClearTo(0.2f, 0.4f, 0.6f);
    }
    void TearDown() override {
        LetterboxOffset = savedOffset;
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glLoadIdentity();
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }
    // The depth buffer is cleared only through an open depth mask.
    static void ClearTo(float r, float g, float b) {
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        glDepthMask(GL_TRUE);
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthMask(depthWrites);
    }
    float savedOffset = 3.0f;
};

// Window row (counted from the bottom, fractional) of eye height y on the
// plane z = -2.8 where the bars stand.
double WindowRowOfBarHeight(double y) {
    return 384.0 * (1.0 + y / (2.8 * std::tan(50.0 * M_PI / 180.0)));
}

TEST_F(LetterboxTest, BarsCoverTopAndBottomWithOneLilacRowAtTheirInnerEdges) {
    DrawLetterbox(1);
    const TestFrame frame = ReadTestFrame();
    ASSERT_TRUE(WriteTestFramePng(frame, TestOutputPath("letterbox-bars.png")));
    const uint32_t ground = TestFramePixel(frame, 512, 384);
    ASSERT_EQ(ground, 0x336699FFu) << "the middle shows the frame behind";

    // Every column alike: the strips run past both sides of the screen.
    const int columns[] = {0, 1, 300, 512, 900, 1023};
    // Bar edges from the geometry: the bottom bar ends at y = -2.47, its line
    // runs to -2.46; the top line starts at 2.40, the bar at 2.41.
    const double bottomBarTop = WindowRowOfBarHeight(-2.47);
    const double bottomLineTop = WindowRowOfBarHeight(-2.46);
    const double topLineBottom = WindowRowOfBarHeight(2.40);
    const double topBarBottom = WindowRowOfBarHeight(2.41);
    for (int x : columns) {
        SCOPED_TRACE(testing::Message() << "column " << x);
        int black = 0, lilac = 0, lilacRow[2] = {-1, -1}, bottomBlack = 0, topBlack = 0;
        for (int yFromTop = 0; yFromTop < 768; ++yFromTop) {
            const int row = 767 - yFromTop; // from the bottom
            const uint32_t p = TestFramePixel(frame, x, yFromTop);
            if (p == Black) {
                ++black;
                (row < 384 ? bottomBlack : topBlack)++;
            } else if (p == Lilac) {
                lilacRow[row < 384 ? 0 : 1] = row;
                ++lilac;
            } else {
                ASSERT_EQ(p, ground) << "row " << row;
            }
        }
        EXPECT_EQ(lilac, 2) << "one lilac row at each bar";
        // A pixel is covered when its centre (row + 0.5) is inside the strip.
        EXPECT_EQ(bottomBlack, static_cast<int>(std::floor(bottomBarTop - 0.5)) + 1);
        EXPECT_EQ(lilacRow[0], static_cast<int>(std::floor(bottomLineTop - 0.5)));
        EXPECT_EQ(lilacRow[1], static_cast<int>(std::floor(topLineBottom + 0.5)));
        EXPECT_EQ(topBlack, 768 - static_cast<int>(std::ceil(topBarBottom - 0.5)));
        // About 13 % at the bottom and 14 % at the top.
        EXPECT_NEAR(bottomBlack / 768.0, 0.13, 0.005);
        EXPECT_NEAR(topBlack / 768.0, 0.14, 0.005);
        EXPECT_EQ(black + lilac, bottomBlack + topBlack + 2);
    }
}

TEST_F(LetterboxTest, BarsStandAtDepthMinus2Point8) {
    // With depth writes on, the depth buffer shows where the strips are.
    glDepthMask(GL_TRUE);
    DrawLetterbox(1);
    const double n = 1, f = 1000, z = -2.8;
    const double expected = 0.5 * ((f + n) / (f - n) + 2 * f * n / ((f - n) * z) + 1);
    for (int row : {10, 90, 700, 760}) {
        GLfloat depth = 0;
        glReadPixels(512, row, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        EXPECT_NEAR(depth, expected, 1e-4) << "row " << row;
    }
    GLfloat untouched = 0;
    glReadPixels(512, 384, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &untouched);
    EXPECT_EQ(untouched, 1.0f);
}

TEST_F(LetterboxTest, LeavesTheIdentityAndDepthTestOffAndEverythingElseAsFound) {
    struct Case {
        bool depthTest, blend, depthWrites;
    };
    const Case cases[] = {
        {false, false, false}, {true, false, true}, {true, true, false}, {false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth test " << c.depthTest << " blend " << c.blend
                                        << " depth writes " << c.depthWrites);
        c.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        c.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        glDepthMask(c.depthWrites ? GL_TRUE : GL_FALSE);
        glBlendFunc(GL_ONE, GL_ZERO);
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        glBindTexture(GL_TEXTURE_2D, 77);
        glLoadMatrixf(std::vector<GLfloat>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 5, 5, 1}.data());
        RenderState expected = CaptureRenderState();
        ASSERT_TRUE(expected.texture2D);
        ASSERT_EQ(expected.depthFunction, GL_LESS);

        DrawLetterbox(1);

        expected.depthTest = false;
        expected.modelview = IdentityMatrix();
        EXPECT_EQ(RenderStateChanges(expected, CaptureRenderState()), "");
        EXPECT_EQ(LetterboxOffset, 3.0f);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

TEST_F(LetterboxTest, OnlyModeOneLowersAnOffsetAboveThree) {
    struct Case {
        float before;
        int mode;
        float after;
    };
    const Case cases[] = {
        {3.0f, 1, 3.0f},
        {3.5f, 1, static_cast<float>(3.5f - 0.02)},
        {3.01f, 1, static_cast<float>(3.01f - 0.02)}, // one step, then below 3: stays
        {2.5f, 1, 2.5f},
        {3.5f, 0, 3.5f},
        {3.5f, 2, 3.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.before << " mode " << c.mode);
        LetterboxOffset = c.before;
        DrawLetterbox(c.mode);
        EXPECT_EQ(LetterboxOffset, c.after);
        DrawLetterbox(c.mode);
        if (c.after <= 3.0f) {
            EXPECT_EQ(LetterboxOffset, c.after);
        }
    }
}

TEST_F(LetterboxTest, WiderOffsetMovesBothBarsOutwards) {
    // The offset sets where the inner edges lie: 3.5 pushes them half a unit
    // further from the centre (beyond the screen's 3.34 at that depth the
    // bars are gone, but their lilac lines at 2.9 and -2.96 are not).
    LetterboxOffset = 3.52f; // one mode-1 step brings it to 3.5
    DrawLetterbox(1);
    const TestFrame frame = ReadTestFrame();
    int lilacRows[2] = {-1, -1}, lilac = 0;
    for (int yFromTop = 0; yFromTop < 768; ++yFromTop) {
        if (TestFramePixel(frame, 512, yFromTop) == Lilac) {
            lilacRows[767 - yFromTop < 384 ? 0 : 1] = 767 - yFromTop;
            ++lilac;
        }
    }
    EXPECT_EQ(lilac, 2);
    EXPECT_NEAR(lilacRows[0], WindowRowOfBarHeight(-2.965), 1.0);
    EXPECT_NEAR(lilacRows[1], WindowRowOfBarHeight(2.905), 1.0);
}

TEST_F(LetterboxTest, WithAdditiveBlendingTheBarsAddNothing) {
    const TestFrame before = ReadTestFrame();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    DrawLetterbox(1);
    const TestFrame after = ReadTestFrame();
    EXPECT_TRUE(before.rgba == after.rgba);
    glDisable(GL_BLEND);
}

// The last frame of the middle part draws the bars a second time, after the
// scroller and the logo: the second pass must cover what came in between,
// although the first pass already left its depth in the buffer.
TEST_F(LetterboxTest, SecondPassInOneFrameCoversWhatWasDrawnOverTheFirst) {
    glDepthMask(GL_TRUE); // as a static text line leaves it before the bars
    DrawLetterbox(1);
    // A white banner across the top bar, drawn the way the logo is: no depth
    // test (the bars leave it off), so it lands on top.
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    glLoadIdentity();
    glBegin(GL_QUADS);
    glVertex3f(1.0f, 1.8f, -1.7f);
    glVertex3f(1.0f, 1.6f, -1.7f);
    glVertex3f(-1.0f, 1.6f, -1.7f);
    glVertex3f(-1.0f, 1.8f, -1.7f);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    // Row from the top of the banner's middle, y = 1.7 at 1.7 units away.
    const int bannerRow = static_cast<int>(384.0 * (1.0 - 1.0 / std::tan(50.0 * M_PI / 180.0)));
    ASSERT_EQ(TestFramePixel(ReadTestFrame(), 512, bannerRow), 0xFFFFFFFFu);

    DrawLetterbox(1);
    const TestFrame frame = ReadTestFrame();
    ASSERT_TRUE(WriteTestFramePng(frame, TestOutputPath("letterbox-twice.png")));
    EXPECT_EQ(TestFramePixel(frame, 512, bannerRow), Black);
    EXPECT_EQ(TestFramePixel(frame, 512, 384), 0x336699FFu);
    EXPECT_EQ(LetterboxOffset, 3.0f);
}

// --- drawing a scene only between the bars -------------------------------

// A screen-filling scene whose every pixel differs from its neighbours: a
// random picture, filtered, added over the frame without depth.
class BetweenBarsTest : public LetterboxTest {
  protected:
    void SetUp() override {
        LetterboxTest::SetUp();
        UseRowsBetweenBars(true);
        glGenTextures(1, &picture);
        glBindTexture(GL_TEXTURE_2D, picture);
        std::vector<unsigned char> texels(64 * 64 * 4);
        unsigned seed = 12345;
        for (unsigned char& t : texels) {
            seed = seed * 1103515245u + 12345u;
            t = static_cast<unsigned char>(seed >> 16);
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    void TearDown() override {
        glDeleteTextures(1, &picture);
        UseRowsBetweenBars(true);
        LetterboxTest::TearDown();
    }
    // The frame loop's clear: colour and depth, with depth writes on as the
    // text lines leave them, and noted.
    static void StartFrame(bool depthWrites = true) {
        glDepthMask(depthWrites ? GL_TRUE : GL_FALSE);
        glClearColor(0.2f, 0.4f, 0.6f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        NoteFrameCleared();
    }
    void DrawScene() const {
        glPushAttrib(AllAttribBitsForTest);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glBindTexture(GL_TEXTURE_2D, picture);
        const float z = -5.0f, e = 20.0f;
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(-e, -e, z);
        glTexCoord2f(3, 0);
        glVertex3f(e, -e, z);
        glTexCoord2f(3, 3);
        glVertex3f(e, e, z);
        glTexCoord2f(0, 3);
        glVertex3f(-e, e, z);
        glEnd();
        glPopAttrib();
    }
    // One frame of the middle part: the scene, narrowed or not, then the bars.
    TestFrame Frame(bool narrow, bool* narrowed) const {
        StartFrame();
        {
            UseRowsBetweenBars(narrow);
            const RowsBetweenBars between;
            *narrowed = between.Narrowed();
            DrawScene();
        }
        DrawLetterbox(1);
        return ReadTestFrame();
    }
    static constexpr GLbitfield AllAttribBitsForTest = 0xFFFFF;
    GLuint picture = 0;
};

TEST_F(BetweenBarsTest, TheSceneLeftOutUnderTheBarsGivesTheFrameDrawnWhole) {
    struct Case {
        const char* what;
        float offset;
    };
    // Further out, mode 1 brings the bars in a step as they are drawn: they
    // then cover more than was left out.
    const Case cases[] = {{"the bars at rest", 3.0f}, {"the bars further out", 3.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool narrowed = true;
        LetterboxOffset = c.offset;
        const TestFrame whole = Frame(false, &narrowed);
        EXPECT_FALSE(narrowed);
        LetterboxOffset = c.offset;
        const TestFrame between = Frame(true, &narrowed);
        EXPECT_TRUE(narrowed);
        EXPECT_FALSE(RowsBetweenBarsStopped());
        int differing = 0;
        for (size_t i = 0; i < whole.rgba.size(); ++i)
            differing += whole.rgba[i] != between.rgba[i];
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(BetweenBarsTest, OnlyTheRowsTheBlackBarsCoverAreLeftOutAndTheScissorComesBack) {
    StartFrame();
    glScissor(10, 20, 30, 40);
    {
        const RowsBetweenBars between;
        ASSERT_TRUE(between.Narrowed());
        DrawScene();
    }
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[3], 40);
    const TestFrame scene = ReadTestFrame();
    DrawLetterbox(1);
    const TestFrame bars = ReadTestFrame();
    EXPECT_FALSE(RowsBetweenBarsStopped());
    // Row by row at the middle column: a row the scene was left out of still
    // shows the clear, and is black once the bars are drawn.
    const uint32_t clear = 0x336699FFu;
    int leftOut = 0;
    for (int y = 0; y < 768; ++y) {
        if (TestFramePixel(scene, 512, y) != clear) continue;
        ++leftOut;
        EXPECT_EQ(TestFramePixel(bars, 512, y), Black) << "row from the top " << y;
    }
    // The black bars cover 13 % and 14 % of the rows; a row of margin each.
    EXPECT_GT(leftOut, 0.26 * 768);
    EXPECT_LT(leftOut, 0.27 * 768);
}

TEST_F(BetweenBarsTest, NothingIsNarrowedWhereTheFrameWouldChange) {
    struct Case {
        const char* what;
        void (*set)();
        void (*undo)();
    };
    const Case cases[] = {
        {"depth not cleared this frame", [] { StartFrame(false); }, [] {}},
        {"a scissor already on",
         [] {
             StartFrame();
             glEnable(GL_SCISSOR_TEST);
         },
         [] { glDisable(GL_SCISSOR_TEST); }},
        {"the depth test on",
         [] {
             StartFrame();
             glEnable(GL_DEPTH_TEST);
         },
         [] { glDisable(GL_DEPTH_TEST); }},
        {"a view so wide the bars end inside it",
         [] {
             StartFrame();
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             gluPerspective(100.0, 12.0, 1.0, 1000.0);
             glMatrixMode(GL_MODELVIEW);
         },
         [] { SetDemoProjection(); }},
        {"switched off",
         [] {
             StartFrame();
             UseRowsBetweenBars(false);
         },
         [] { UseRowsBetweenBars(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        const bool scissorBefore = glIsEnabled(GL_SCISSOR_TEST);
        {
            const RowsBetweenBars between;
            EXPECT_FALSE(between.Narrowed());
            EXPECT_EQ(static_cast<bool>(glIsEnabled(GL_SCISSOR_TEST)), scissorBefore);
        }
        c.undo();
        DrawLetterbox(1);
        EXPECT_FALSE(RowsBetweenBarsStopped());
    }
}

// Feedback reports the scene's primitives whole, whatever the scissor.
TEST_F(BetweenBarsTest, InFeedbackNothingIsNarrowed) {
    StartFrame();
    GLfloat feedback[64];
    glFeedbackBuffer(64, GL_3D, feedback);
    glRenderMode(GL_FEEDBACK);
    {
        const RowsBetweenBars between;
        EXPECT_FALSE(between.Narrowed());
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
    glRenderMode(GL_RENDER);
}

TEST_F(BetweenBarsTest, BarsThatDoNotCoverWhatWasLeftOutStopTheNarrowing) {
    struct Case {
        const char* what;
        void (*beforeBars)();
        void (*afterBars)();
        bool drawBars;
    };
    const Case cases[] = {
        {"blending on, so the bars add nothing", [] { glEnable(GL_BLEND); },
         [] { glDisable(GL_BLEND); }, true},
        {"a colour channel masked", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE); },
         [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }, true},
        {"the bars moved out", [] { LetterboxOffset = 3.5f; }, [] { LetterboxOffset = 3.0f; },
         true},
        {"no bars before the next frame", [] {}, [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseRowsBetweenBars(true);
        StartFrame();
        {
            const RowsBetweenBars between;
            ASSERT_TRUE(between.Narrowed());
            DrawScene();
        }
        c.beforeBars();
        if (c.drawBars) DrawLetterbox(1);
        c.afterBars();
        StartFrame();
        EXPECT_TRUE(RowsBetweenBarsStopped());
        const RowsBetweenBars next;
        EXPECT_FALSE(next.Narrowed());
    }
}

} // namespace
