// The logo banner in a real OpenGL context: which picture each variant shows,
// the size and place of its quad in window pixels, and the render state it
// leaves. The real pictures are drawn once for review.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assets/textures.h"
#include "scenes/letterbox.h"
#include "scenes/logo.h"
#include "tests/scenes/scene_test_support.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/tile_feedback.h"
#include "tests/support/render_state.h"

namespace {

TextureId* const LogoTextures[6] = {&LogoSunburstTexture, &LogoChromeTexture,
                                    &DoodleBadgeTexture,  &LogoSteelTexture,
                                    &LogoGothicTexture,   &LogoGreenCodeTexture};

// A 1 x 1 picture of one colour: the pixels under the quad tell which
// texture the variant bound.
GLuint MakeColourTexture(uint32_t rgb) {
    return MakeSolidTexture(rgb >> 16, rgb >> 8, rgb);
}

// The render state of the show when the logo is drawn: the start-up state,
// then blending off (the scroller) and the depth test off (the bars).
void SetOverlayState() {
    SetShowRenderState();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
}

struct Box {
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1, count = 0;
};

// The pixels of one colour in a frame, as a bounding box (rows from the top).
Box BoxOf(const TestFrame& frame, uint32_t rgba) {
    Box box;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (TestFramePixel(frame, x, y) == rgba) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                ++box.count;
            }
    return box;
}

class LogoTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        for (int v = 0; v < 6; ++v) {
            saved[v] = *LogoTextures[v];
            *LogoTextures[v] = MakeColourTexture(Colours[v]);
        }
        SetOverlayState();
    }
    void TearDown() override {
        for (int v = 0; v < 6; ++v) {
            GLuint name = *LogoTextures[v];
            glDeleteTextures(1, &name);
            *LogoTextures[v] = saved[v];
        }
        glLoadIdentity();
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }
    static constexpr uint32_t Colours[6] = {0x102030, 0x405060, 0x708090,
                                            0xA0B0C0, 0xD0E0F0, 0x20F040};
    TextureId saved[6] = {};
};

TEST_F(LogoTest, EachVariantShowsItsPictureCentredNearTheTop) {
    struct Case {
        float variant;
        int texture; // index into the six logo textures
        double b, c; // half-width and half-height of the quad
    };
    const Case cases[] = {
        {0, 0, 0.25, 0.2}, {1, 1, 0.5, 0.2},  {2, 2, 0.25, 0.25},
        {3, 3, 0.25, 0.2}, {4, 4, 0.25, 0.2}, {5, 5, 0.25, 0.2},
    };
    const double tan50 = std::tan(50.0 * M_PI / 180.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant);
        SetOverlayState();
        DrawLogo(c.variant);
        const TestFrame frame = ReadTestFrame();
        const Box box = BoxOf(frame, (Colours[c.texture] << 8) | 0xFF);
        ASSERT_GT(box.count, 0);
        const int width = box.right - box.left + 1, height = box.bottom - box.top + 1;
        EXPECT_GT(box.count, 0.95 * width * height) << "one filled quad";

        // Half a turn about y brings the quad's plane to about 1.9 - c away;
        // the missing degree tilts it by less than a pixel's worth here.
        const double distance = 1.9 - c.c;
        const double halfWidthSeen = distance * tan50 * 4.0 / 3.0,
                     halfHeightSeen = distance * tan50;
        EXPECT_NEAR(width / 1024.0, c.b / halfWidthSeen, 3.0 / 1024);
        EXPECT_NEAR((box.left + box.right + 1) / 2.0, 512.0, 3.0) << "centred across";
        const double topFromTop = 384.0 * (1.0 - (1.7 + c.c) / halfHeightSeen);
        const double bottomFromTop = 384.0 * (1.0 - (1.7 - c.c) / halfHeightSeen);
        EXPECT_NEAR(box.top, topFromTop, 2.0);
        EXPECT_NEAR(box.bottom + 1, bottomFromTop, 2.0);
        // Within the band of the top letterbox bar (its lower edge at y = 2.41
        // at depth 2.8, row 107 from the top).
        EXPECT_LT(box.bottom, 107);
    }
}

TEST_F(LogoTest, ChromeLogoIsTwiceAsWideAsTheOthersAndTheDoodleStandsNearer) {
    int widths[6] = {};
    for (int v = 0; v < 6; ++v) {
        SetOverlayState();
        DrawLogo(static_cast<float>(v));
        const Box box = BoxOf(ReadTestFrame(), (Colours[v] << 8) | 0xFF);
        widths[v] = box.right - box.left + 1;
    }
    // About 18 % of the screen against 9 %.
    EXPECT_NEAR(widths[1] / 1024.0, 0.185, 0.005);
    for (int v : {0, 3, 4, 5}) {
        EXPECT_NEAR(widths[v] / 1024.0, 0.0925, 0.003) << "variant " << v;
        EXPECT_NEAR(widths[1], 2.0 * widths[v], 2.0) << "variant " << v;
    }
    // Same half-width, but 0.05 nearer: a little wider on screen.
    EXPECT_GT(widths[2], widths[0]);

    // The depth offset shows in the depth buffer once the test is on.
    auto depthAtCentre = [](float variant) {
        SetOverlayState();
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        DrawLogo(variant);
        GLfloat depth = 0;
        glReadPixels(512, 768 - 62, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        return depth;
    };
    auto windowDepth = [](double eyeZ) {
        const double n = 1, f = 1000;
        return 0.5 * ((f + n) / (f - n) + 2 * f * n / ((f - n) * eyeZ) + 1);
    };
    EXPECT_NEAR(depthAtCentre(1), windowDepth(-1.7), 2e-4);
    EXPECT_NEAR(depthAtCentre(2), windowDepth(-1.65), 2e-4);
}

// Where each corner of the quad lands, from the quad's own description: the
// corners (b, c, -c), (b, -c, -c), (-b, -c, -c), (-b, c, -c) with texture
// coordinates (0, 1), (0, 0), (1, 0), (1, 1), turned 179 degrees about y and
// moved to (0, 1.7, -1.9). The missing degree makes the left edge (s = 0)
// stand slightly further away, so the quad is a faint trapezoid.
TEST_F(LogoTest, CornersFollowTheTurnedQuad) {
    const double theta = 179.0 * M_PI / 180.0, tan50 = std::tan(50.0 * M_PI / 180.0);
    for (int v = 0; v < 6; ++v) {
        SCOPED_TRACE(testing::Message() << "variant " << v);
        const double b = v == 1 ? 0.5 : 0.25, c = v == 2 ? 0.25 : 0.2;
        glLoadIdentity();
        bool whole = false;
        auto tiles = CaptureTiles([v] { DrawLogo(static_cast<float>(v)); }, &whole);
        ASSERT_TRUE(whole);
        ASSERT_EQ(tiles.size(), 1u);
        double leftHeight[2] = {}, rightHeight[2] = {};
        for (const FeedbackVertex& corner : tiles[0].corner) {
            const double X = corner.s == 0 ? b : -b, Y = corner.t == 1 ? c : -c, Z = -c;
            const double eyeX = X * std::cos(theta) + Z * std::sin(theta);
            const double eyeY = 1.7 + Y;
            const double eyeZ = -1.9 - X * std::sin(theta) + Z * std::cos(theta);
            EXPECT_NEAR(corner.x, 512.0 * (1.0 + eyeX / (-eyeZ * tan50 * 4.0 / 3.0)), 0.05);
            EXPECT_NEAR(corner.y, 384.0 * (1.0 + eyeY / (-eyeZ * tan50)), 0.05);
            (corner.s == 0 ? leftHeight : rightHeight)[corner.t == 1 ? 1 : 0] = corner.y;
        }
        EXPECT_LT(leftHeight[1] - leftHeight[0], rightHeight[1] - rightHeight[0]);
    }
}

TEST_F(LogoTest, OtherVariantsShowNothing) {
    for (float variant : {6.0f, -1.0f, 0.5f, 1.0001f, 100.0f}) {
        SCOPED_TRACE(testing::Message() << "variant " << variant);
        SetOverlayState();
        glBindTexture(GL_TEXTURE_2D, *LogoTextures[3]); // would show if drawn
        DrawLogo(variant);
        const TestFrame frame = ReadTestFrame();
        EXPECT_EQ(BoxOf(frame, 0x000000FF).count, 1024 * 768);
    }
}

TEST_F(LogoTest, LeavesTheIdentityAndEverythingElseAsFound) {
    struct Case {
        bool depthTest, blend;
    };
    for (Case c : {Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << "depth test " << c.depthTest << " blend " << c.blend);
        c.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        c.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        glBindTexture(GL_TEXTURE_2D, 77);
        glLoadMatrixf(std::vector<GLfloat>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 5, 5, 1}.data());
        RenderState expected = CaptureRenderState();
        DrawLogo(1);
        expected.modelview = IdentityMatrix();
        EXPECT_EQ(RenderStateChanges(expected, CaptureRenderState()), "");
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

// The real pictures over the show's purple ground, under the bars, as the
// middle part shows them; saved for review, one file per variant.
TEST(LogoPictures, RealLogosStandUprightInTheTopBar) {
    ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
    TextureId saved[6];
    for (int v = 0; v < 6; ++v)
        saved[v] = *LogoTextures[v];
    CreateSceneTextures();
    for (int v = 0; v < 6; ++v) {
        SCOPED_TRACE(testing::Message() << "variant " << v);
        ASSERT_NE(*LogoTextures[v], 0u);
        SetOverlayState();
        glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawLetterbox(1);
        DrawLogo(static_cast<float>(v));
        const TestFrame frame = ReadTestFrame();
        ASSERT_TRUE(
            WriteTestFramePng(frame, TestOutputPath("logo-variant" + std::to_string(v) + ".png")));
        // The picture has more than one colour where the quad is.
        const int halfWidth = v == 1 ? 80 : 40;
        uint32_t first = TestFramePixel(frame, 512, 62);
        int different = 0;
        for (int y = 30; y < 95; y += 2)
            for (int x = 512 - halfWidth; x < 512 + halfWidth; x += 2)
                different += TestFramePixel(frame, x, y) != first;
        EXPECT_GT(different, 100);
        // Outside the quad the top bar is still black.
        EXPECT_EQ(TestFramePixel(frame, 200, 62), 0x000000FFu);
    }
    for (int v = 0; v < 6; ++v)
        *LogoTextures[v] = saved[v];
    glLoadIdentity();
}

} // namespace
