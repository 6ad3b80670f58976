// The film strip in a real OpenGL context: which picture each slot shows call
// by call (told apart by colour), where the strip sits as it judders (through
// feedback, in an orthographic view of the whole strip), the render state it
// leaves, and the strip with the real walk pictures.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "assets/textures.h"
#include "scenes/film_strip.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/tile_feedback.h"
#include "tests/support/render_state.h"

namespace {

// An orthographic view of x from -16 to 16 and y from -12 to 12: all six
// slots in view, one unit = 32 pixels.
void SetWholeStripProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-16, 16, -12, 12, -10, 10);
    glMatrixMode(GL_MODELVIEW);
}

TextureId* const WalkFrames[6] = {&WalkFrameTexture1, &WalkFrameTexture2, &WalkFrameTexture3,
                                  &WalkFrameTexture4, &WalkFrameTexture5, &WalkFrameTexture6};

class FilmStripTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        std::memcpy(savedSlots, FilmSlot, sizeof savedSlots);
        savedScroll = FilmScroll;
        for (int i = 0; i < 6; ++i)
            savedFrames[i] = *WalkFrames[i];
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glClearColor(0, 0, 0, 1);
    }
    void TearDown() override {
        std::memcpy(FilmSlot, savedSlots, sizeof savedSlots);
        FilmScroll = savedScroll;
        for (int i = 0; i < 6; ++i)
            *WalkFrames[i] = savedFrames[i];
        SetDemoProjection();
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }
    FilmSlotState savedSlots[6];
    float savedScroll = 0;
    TextureId savedFrames[6];
};

TEST_F(FilmStripTest, StripStartsInItsLoadedState) {
    // Slot 6 steps on its first call; the others as their countdowns say.
    const FilmSlotState loaded[6] = {{1, -6, 4}, {2, -3, 3}, {3, 0, 2},
                                     {4, 3, 1},  {5, 6, 5},  {6, 9, 0}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(FilmSlot[k].frame, loaded[k].frame) << "slot " << k + 1;
        EXPECT_EQ(FilmSlot[k].y, loaded[k].y) << "slot " << k + 1;
        EXPECT_EQ(FilmSlot[k].countdown, loaded[k].countdown) << "slot " << k + 1;
    }
    EXPECT_EQ(FilmScroll, 0.0f);
}

TEST_F(FilmStripTest, EachSlotChangesItsPictureOnExactlyOneCallInSix) {
    // Walk picture k is plain red of k x 40, so a slot's pixel (at 60 %)
    // tells which picture it shows.
    for (int k = 0; k < 6; ++k) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        const unsigned char pixel[4] = {static_cast<unsigned char>((k + 1) * 40), 0, 0, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        *WalkFrames[k] = name;
    }
    SetWholeStripProjection();
    // The call on which each slot first shows its next picture.
    const int firstChange[6] = {6, 5, 4, 3, 7, 2};
    int shown[6] = {0, 0, 0, 0, 0, 0};
    for (int call = 1; call <= 40; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call);
        glClear(GL_COLOR_BUFFER_BIT);
        const float scroll = FilmScroll;
        DrawFilmStrip(0);
        const TestFrame frame = ReadTestFrame();
        for (int k = 0; k < 6; ++k) {
            const double y = FilmSlot[k].y + scroll;
            const int red = TestFramePixel(frame, 512, static_cast<int>(384 - y * 32)) >> 24;
            const int picture = static_cast<int>(std::lround(red / (0.6 * 40)));
            ASSERT_GE(picture, 1) << "slot " << k + 1 << " red " << red;
            ASSERT_LE(picture, 6) << "slot " << k + 1;
            const bool changes = call >= firstChange[k] && (call - firstChange[k]) % 6 == 0;
            if (call == 1) {
                EXPECT_EQ(picture, k + 1) << "slot " << k + 1;
            } else {
                EXPECT_EQ(picture, changes ? shown[k] % 6 + 1 : shown[k]) << "slot " << k + 1;
            }
            shown[k] = picture;
            // The step after drawing sets the countdown to 5 and counts it down
            // to 0 over the next five calls.
            const int sinceStep = (call - (firstChange[k] - 1) + 60) % 6;
            if (call >= firstChange[k] - 1) {
                EXPECT_EQ(FilmSlot[k].countdown, sinceStep == 0 ? 5.0f : 5.0f - sinceStep);
            }
        }
    }
    for (int k = 0; k < 6; ++k) {
        GLuint name = *WalkFrames[k];
        glDeleteTextures(1, &name);
    }
}

TEST_F(FilmStripTest, StripJuddersUpFourTimesThenDropsBack) {
    SetWholeStripProjection();
    // The offset each call draws with: 0 first, then +0.2 four times and -0.8.
    const float offsets[] = {0, 0.2f, 0.4f, 0.6f, 0.8f, 0, 0.2f, 0.4f, 0.6f, 0.8f, 0, 0.2f, 0.4f};
    for (int call = 1; call <= 12; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call);
        bool whole = false;
        // The argument is ignored: the strip stays centred.
        auto quads = CaptureTiles([&] { DrawFilmStrip(call * 1.5f); }, &whole);
        ASSERT_TRUE(whole);
        ASSERT_EQ(quads.size(), 6u);
        for (int k = 0; k < 6; ++k) {
            for (const FeedbackVertex& v : quads[k].corner) {
                const double x = v.x / 32.0 - 16.0, y = v.y / 32.0 - 12.0;
                // 2 x 2 frames, unmirrored (s = 0 on the left), at 60 % grey.
                EXPECT_NEAR(x, v.s == 0 ? -1.0 : 1.0, 0.02);
                EXPECT_NEAR(y, FilmSlot[k].y + offsets[call - 1] + (v.t == 0 ? -1.0 : 1.0), 1e-3)
                    << "slot " << k + 1;
                EXPECT_NEAR(v.r, 0.6f, 1e-6);
                EXPECT_NEAR(v.g, 0.6f, 1e-6);
                EXPECT_NEAR(v.b, 0.6f, 1e-6);
                EXPECT_EQ(v.a, 1.0f);
            }
        }
        // And the value it leaves for the next call, rounded to float each time.
        EXPECT_EQ(FilmScroll, offsets[call]);
    }
}

TEST_F(FilmStripTest, LeavesEverythingAsFoundButTheIdentityMatrix) {
    for (bool blend : {false, true}) {
        for (bool depthTest : {false, true}) {
            SCOPED_TRACE(testing::Message() << "blend " << blend << " depth test " << depthTest);
            blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            glBlendFunc(GL_ONE, GL_ZERO);
            glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
            glBindTexture(GL_TEXTURE_2D, 555);
            glLoadIdentity();
            glTranslatef(1, 2, 3);
            RenderState expected = CaptureRenderState();
            DrawFilmStrip(0);

            expected.modelview = IdentityMatrix();
            EXPECT_EQ(RenderStateChanges(expected, CaptureRenderState()), "");
        }
    }
    glDisable(GL_DEPTH_TEST);
}

TEST_F(FilmStripTest, StripWithTheRealWalkPictures) {
    CreateSceneTextures();
    for (int k = 0; k < 6; ++k)
        ASSERT_NE(*WalkFrames[k], 0u);
    SetDemoProjection();
    glDepthMask(GL_FALSE);
    for (int call = 1; call <= 5; ++call) {
        glClear(GL_COLOR_BUFFER_BIT);
        DrawFilmStrip(0);
        const TestFrame frame = ReadTestFrame();
        if (call == 1 || call == 5) {
            EXPECT_TRUE(WriteTestFramePng(
                frame, TestOutputPath(call == 1 ? "film-strip-1.png" : "film-strip-5.png")));
        }
        // Added at 60 %: the brightest pixel of the white figure is about
        // 153, and black adds nothing to the cleared frame.
        int brightest = 0, lit = 0;
        for (int y = 0; y < TestFrameHeight; y += 2)
            for (int x = 0; x < TestFrameWidth; x += 2) {
                const int g = (TestFramePixel(frame, x, y) >> 16) & 0xFF;
                brightest = std::max(brightest, g);
                lit += g > 20;
            }
        EXPECT_NEAR(brightest, 153, 6) << "call " << call;
        EXPECT_GT(lit, 1000);
        EXPECT_EQ(TestFramePixel(frame, 20, 384) >> 8, 0u) << "beside the strip";
    }
}

} // namespace
