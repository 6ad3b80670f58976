// The pop-art head grid in a real OpenGL context: its eighteen quads in
// order (through feedback, in an orthographic view where window coordinates
// turn straight back into eye coordinates), the colours each tile shows, the
// render state it leaves, and the poster with the real silhouette.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "assets/textures.h"
#include "scenes/head_grid.h"
#include "tests/scenes/scene_test_support.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/tile_feedback.h"
#include "tests/support/render_state.h"

namespace {

struct Tile {
    int x, y;
    float square[3], head[3];
};

// The poster, in the order it is drawn: columns from the left, each from
// the bottom up.
const Tile Poster[9] = {
    {-2, -2, {1, 0, 0}, {0, 0.5f, 0}},
    {-2, 0, {0, 1, 0}, {1, 0, 0}},
    {-2, 2, {0, 0, 1}, {1, 0, 0}},
    {0, -2, {0, 0, 0.5f}, {0.5f, 0, 0.5f}},
    {0, 0, {0.5f, 0, 0.5f}, {1, 0.5f, 0.5f}},
    {0, 2, {1, 0, 0}, {0, 1, 0}},
    {2, -2, {0, 0, 0}, {0.5f, 0.5f, 0}},
    {2, 0, {1, 0, 0}, {0, 1, 0}},
    {2, 2, {0, 0.5f, 0}, {1, 0, 0.5f}},
};

class HeadGridTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        savedSilhouette = HeadSilhouetteTexture;
        HeadSilhouetteTexture = 601;
        SetDemoProjection();
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_FOG);
    }
    void TearDown() override {
        HeadSilhouetteTexture = savedSilhouette;
        SetDemoProjection();
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }
    TextureId savedSilhouette = 0;
};

TEST_F(HeadGridTest, NineTilesOfTwoQuadsInOrderFacingTheViewer) {
    SetEyeBoxProjection();
    for (float depth : {2.0f, -0.5f, -3.9f, -6.0f}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        bool whole = false;
        auto quads = CaptureTiles([&] { DrawHeadGrid(depth); }, &whole);
        ASSERT_TRUE(whole);
        ASSERT_EQ(quads.size(), 18u);
        for (int i = 0; i < 18; ++i) {
            const Tile& tile = Poster[i / 2];
            const float* colour = i % 2 == 0 ? tile.square : tile.head;
            SCOPED_TRACE(testing::Message() << "tile " << tile.x << ", " << tile.y
                                            << (i % 2 == 0 ? " square" : " head"));
            for (const FeedbackVertex& v : quads[i].corner) {
                const EyeSpaceCorner e = EyeCorner(v);
                // A 2 x 2 square about one unit in front of its centre, turned
                // 179 degrees: s = 0 on the left, t = 0 at the bottom.
                EXPECT_NEAR(e.x, tile.x + (v.s == 0 ? -1.0 : 1.0), 0.02);
                EXPECT_NEAR(e.y, tile.y + (v.t == 0 ? -1.0 : 1.0), 1e-3);
                EXPECT_NEAR(e.z, depth + 1.0, 0.04);
                EXPECT_NEAR(v.r, colour[0], 1e-6);
                EXPECT_NEAR(v.g, colour[1], 1e-6);
                EXPECT_NEAR(v.b, colour[2], 1e-6);
                EXPECT_EQ(v.a, 1.0f);
            }
        }
    }
}

TEST_F(HeadGridTest, LeavesThePurpleClearColourAndTheDepthTestOnTheRestAsFound) {
    for (bool blend : {false, true}) {
        for (bool depthTest : {false, true}) {
            SCOPED_TRACE(testing::Message() << "blend " << blend << " depth test " << depthTest);
            blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            glClearColor(0, 0, 0, 1);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glShadeModel(GL_FLAT);
            glFogf(GL_FOG_DENSITY, 0.4f);
            glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
            glBindTexture(GL_TEXTURE_2D, 555);
            glLoadIdentity();
            glTranslatef(1, 2, 3);
            RenderState expected = CaptureRenderState();
            DrawHeadGrid(-4);

            expected.clearColour = {0.1f, 0.0f, 0.1f, 0.9f};
            expected.depthTest = true;
            expected.modelview = IdentityMatrix();
            EXPECT_EQ(RenderStateChanges(expected, CaptureRenderState()), "");
        }
    }
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(HeadGridTest, EachTileShowsItsSquareAndTheHeadAsTheSumOfBoth) {
    // A silhouette white in its left half and black in its right: the left
    // of each tile shows square + head (clamped), the right the square alone,
    // painted over whatever the frame held and drawn with fog left on.
    GLuint halves = 0;
    glGenTextures(1, &halves);
    glBindTexture(GL_TEXTURE_2D, halves);
    const unsigned char texels[8] = {255, 255, 255, 255, 0, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    HeadSilhouetteTexture = halves;
    glEnable(GL_FOG);
    glFogf(GL_FOG_DENSITY, 0.5f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glClearColor(0.25f, 0.25f, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, 0);
    const float depth = -6;
    DrawHeadGrid(depth);
    const TestFrame frame = ReadTestFrame();
    // The tiles face the viewer 5 units away.
    const double halfHeight = 5.0 * std::tan(50.0 * M_PI / 180.0);
    const double halfWidth = halfHeight * 4.0 / 3.0;
    for (const Tile& tile : Poster) {
        SCOPED_TRACE(testing::Message() << "tile " << tile.x << ", " << tile.y);
        const int y = static_cast<int>(384.0 * (1.0 - (tile.y + 0.0) / halfHeight));
        const int left = static_cast<int>(512.0 * (1.0 + (tile.x - 0.5) / halfWidth));
        const int right = static_cast<int>(512.0 * (1.0 + (tile.x + 0.5) / halfWidth));
        const uint32_t withHead = TestFramePixel(frame, left, y);
        const uint32_t square = TestFramePixel(frame, right, y);
        for (int c = 0; c < 3; ++c) {
            const int shift = 24 - 8 * c;
            EXPECT_NEAR((withHead >> shift) & 0xFF,
                        std::min(1.0f, tile.square[c] + tile.head[c]) * 255, 2)
                << "head, channel " << c;
            EXPECT_NEAR((square >> shift) & 0xFF, tile.square[c] * 255, 2)
                << "square, channel " << c;
        }
    }
    // The bottom right: a black square, so its head shows (0.5, 0.5, 0) alone.
    const int y = static_cast<int>(384.0 * (1.0 + 2.0 / halfHeight));
    const int x = static_cast<int>(512.0 * (1.0 + 1.5 / halfWidth));
    EXPECT_NEAR(static_cast<int>(TestFramePixel(frame, x, y) >> 8), 0x808000, 0x010100);
    glDisable(GL_FOG);
    glDeleteTextures(1, &halves);
}

TEST_F(HeadGridTest, PosterWithTheRealSilhouette) {
    CreateSceneTextures();
    ASSERT_NE(HeadSilhouetteTexture, 0u);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
    // The poster well in view, and on its way back close to the viewer.
    for (float depth : {-4.0f, -1.9f}) {
        glClear(GL_COLOR_BUFFER_BIT);
        DrawHeadGrid(depth);
        const TestFrame frame = ReadTestFrame();
        EXPECT_TRUE(WriteTestFramePng(
            frame, TestOutputPath(depth < -2 ? "head-grid-4.png" : "head-grid-1.9.png")));
        if (depth != -4.0f) continue;
        // In the middle tile the head (white in the picture) shows as purple
        // plus pink, clamped to (1, 0.5, 1); the square around it purple.
        const double halfWidth = 3.0 * std::tan(50.0 * M_PI / 180.0) * 4.0 / 3.0;
        const int reach = static_cast<int>(0.9 / halfWidth * 512);
        int head = 0, square = 0;
        for (int y = 384 - reach; y <= 384 + reach; y += 2)
            for (int x = 512 - reach; x <= 512 + reach; x += 2) {
                const uint32_t p = TestFramePixel(frame, x, y);
                const int r = p >> 24, g = (p >> 16) & 0xFF, b = (p >> 8) & 0xFF;
                head += r >= 250 && b >= 250 && std::abs(g - 128) <= 4;
                square += std::abs(r - 128) <= 2 && g <= 2 && std::abs(b - 128) <= 2;
            }
        EXPECT_GT(head, 500);
        EXPECT_GT(square, 500);
    }
    // The first poster stored the silhouette plain (the test's renderer is a
    // software one); the checks above saw the plain copy.
    glBindTexture(GL_TEXTURE_2D, HeadSilhouetteTexture);
    GLint compressed = GL_TRUE;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    EXPECT_FALSE(compressed);
}

} // namespace
