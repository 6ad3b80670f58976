// The masked rickshaw in a real OpenGL context: its depth call by call in
// both modes, the two random tilts, where its square lands, the render state
// it leaves, and the cut-out itself on pixels of the real pictures.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "assets/textures.h"
#include "platform/random.h"
#include "scenes/rickshaw.h"
#include "scenes/tile_curtain.h"
#include "tests/scenes/scene_test_support.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/render_state.h"

namespace {

class RickshawTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        SetShowRenderState();
        VehicleDepth = 50.0f;
        SeedRandom(1);
    }
};

TEST_F(RickshawTest, DepthMovesAfterDrawingByMode) {
    struct Case {
        float mode;
        float before;
        float after;
    };
    const Case cases[] = {
        // Mode 1 creeps by 0.1 (in float) while at -4 or more.
        {1, 50.0f, 50.0f - 0.1f},
        {1, -3.95f, -3.95f - 0.1f},
        {1, -4.0f, -4.0f - 0.1f},
        {1, -4.05f, -4.05f},
        {1, -30.0f, -30.0f},
        // Mode 2 speeds off by 1 without limit.
        {2, 50.0f, 49.0f},
        {2, -4.1f, -5.1f},
        {2, -300.0f, -301.0f},
        // Modes are compared exactly: anything else draws and stays.
        {0, 10.0f, 10.0f},
        {3, 10.0f, 10.0f},
        {1.5f, 10.0f, 10.0f},
        {1.0000001f, 10.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " depth " << c.before);
        VehicleDepth = c.before;
        DrawRickshaw(c.mode);
        EXPECT_EQ(VehicleDepth, c.after);
    }
}

TEST_F(RickshawTest, ModeOneOvertakesThenStopsJustPastFourAhead) {
    int firstInView = 0, stoppedAfter = 0;
    float previous = VehicleDepth;
    for (int call = 1; call <= 700; ++call) {
        DrawRickshaw(1);
        if (!firstInView && VehicleDepth < -2) firstInView = call;
        if (VehicleDepth == previous && !stoppedAfter) stoppedAfter = call - 1;
        previous = VehicleDepth;
    }
    // 54 units in steps of a tenth: into view (below -2) after about 520
    // calls, at rest after about 540 at the first value below -4.
    EXPECT_EQ(firstInView, 521);
    EXPECT_EQ(stoppedAfter, 541);
    EXPECT_LT(VehicleDepth, -4.0f);
    EXPECT_GT(VehicleDepth, -4.1f);
    // Then mode 2 takes it away a unit per call.
    const float resting = VehicleDepth;
    for (int call = 1; call <= 14; ++call)
        DrawRickshaw(2);
    EXPECT_EQ(VehicleDepth, resting - 14.0f);
}

TEST_F(RickshawTest, EachPassDrawsItsOwnTiltFromTwoRandomNumbers) {
    // Each call takes two numbers, the mask's first.
    std::vector<int> sequence;
    SeedRandom(7);
    for (int k = 0; k < 8; ++k)
        sequence.push_back(NextRandom());
    SeedRandom(7);
    DrawRickshaw(1);
    DrawRickshaw(2);
    DrawRickshaw(5);
    EXPECT_EQ(NextRandom(), sequence[6]);

    // Find seeds for each pair of tilts (mask, picture) and look at the
    // squares' top edges in feedback: a 1-degree tilt about x lifts them.
    auto topEdge = [](unsigned seed, float* maskTop, float* pictureTop) {
        static std::vector<GLfloat> buffer(4096);
        SeedRandom(seed);
        VehicleDepth = -4.1f;
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        DrawRickshaw(0);
        const int used = glRenderMode(GL_RENDER);
        std::vector<float> tops;
        for (int at = 0; at < used;) {
            ASSERT_EQ(buffer[at], GL_POLYGON_TOKEN);
            const int count = static_cast<int>(buffer[at + 1]);
            at += 2;
            float top = -1e9f;
            for (int v = 0; v < count; ++v, at += 3)
                top = std::max(top, buffer[at + 1]);
            tops.push_back(top);
        }
        // Two triangles per square.
        ASSERT_EQ(tops.size(), 4u);
        *maskTop = std::max(tops[0], tops[1]);
        *pictureTop = std::max(tops[2], tops[3]);
    };
    float levelTop[2] = {0, 0};
    bool found[2][2] = {};
    for (unsigned seed = 1; seed < 64; ++seed) {
        SeedRandom(seed);
        const int mask = NextRandom() % 2, picture = NextRandom() % 2;
        if (found[mask][picture]) continue;
        found[mask][picture] = true;
        float maskTop = 0, pictureTop = 0;
        topEdge(seed, &maskTop, &pictureTop);
        SCOPED_TRACE(testing::Message() << "tilts " << mask << " " << picture);
        if (mask == picture) {
            EXPECT_EQ(maskTop, pictureTop);
            levelTop[mask] = maskTop;
        } else {
            EXPECT_GT(std::abs(maskTop - pictureTop), 0.8f);
        }
    }
    ASSERT_TRUE(found[0][0] && found[0][1] && found[1][0] && found[1][1]);
    // About 1.3 pixels at this depth.
    EXPECT_GT(levelTop[1], levelTop[0] + 0.8f) << "tipped, the top edge is higher";
    for (unsigned seed = 1; seed < 16; ++seed) {
        SeedRandom(seed);
        const int mask = NextRandom() % 2, picture = NextRandom() % 2;
        float maskTop = 0, pictureTop = 0;
        topEdge(seed, &maskTop, &pictureTop);
        EXPECT_EQ(maskTop, levelTop[mask]) << "seed " << seed;
        EXPECT_EQ(pictureTop, levelTop[picture]) << "seed " << seed;
    }
}

// The square's corners in window pixels, from feedback with texture
// coordinates; both passes draw it, the first is taken.
struct SquareOnScreen {
    float left, right, bottom, top;
    bool sOnLeft, tOnTop;
};
SquareOnScreen CaptureSquare(float mode) {
    static std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    DrawRickshaw(mode);
    const int used = glRenderMode(GL_RENDER);
    SquareOnScreen square = {1e9f, -1e9f, 1e9f, -1e9f, true, true};
    float cx = 0, cy = 0;
    std::vector<const GLfloat*> vertices;
    for (int at = 0; at < used && vertices.size() < 6;) {
        const int count = static_cast<int>(buffer[at + 1]);
        at += 2;
        for (int v = 0; v < count; ++v, at += 11)
            vertices.push_back(&buffer[at]);
    }
    for (const GLfloat* v : vertices) {
        square.left = std::min(square.left, v[0]);
        square.right = std::max(square.right, v[0]);
        square.bottom = std::min(square.bottom, v[1]);
        square.top = std::max(square.top, v[1]);
        cx += v[0] / vertices.size();
        cy += v[1] / vertices.size();
    }
    for (const GLfloat* v : vertices) {
        // s = 0 on the left, t = 1 at the top: the photograph upright and
        // unmirrored.
        if ((v[7] == 0) != (v[0] < cx)) square.sOnLeft = false;
        if ((v[8] == 1) != (v[1] > cy)) square.tOnTop = false;
    }
    return square;
}

TEST_F(RickshawTest, SquareFacesTheViewerAtTheDepthThePreviousCallLeft) {
    // Two units wide a unit in front of VehicleDepth: at eye distance d it
    // spans 2 / (d tan 50 * 4/3) of half the 1024 pixels.
    const double tan50 = std::tan(50.0 * M_PI / 180.0);
    unsigned untilted = 1; // a seed whose first number leaves the mask level
    for (SeedRandom(untilted); NextRandom() % 2 != 0; SeedRandom(++untilted)) {
    }
    VehicleDepth = -3.5f;
    for (float expectedDepth : {-3.5f, -3.6f, -3.7f}) {
        SCOPED_TRACE(testing::Message() << "depth " << expectedDepth);
        SeedRandom(untilted);
        const SquareOnScreen square = CaptureSquare(1);
        const double distance = -(expectedDepth + 1.0);
        const double width = 2.0 / (distance * tan50 * 4.0 / 3.0) * 512.0;
        EXPECT_NEAR(square.right - square.left, width, width * 0.02);
        EXPECT_NEAR(square.top - square.bottom, width, width * 0.03);
        EXPECT_NEAR((square.left + square.right) / 2, 512.0, 4.0);
        // Lowered by a tenth of a unit.
        const double lowered = 0.1 / (distance * tan50) * 384.0;
        EXPECT_NEAR((square.bottom + square.top) / 2, 384.0 - lowered, 2.0);
        EXPECT_TRUE(square.sOnLeft);
        EXPECT_TRUE(square.tOnTop);
    }
    EXPECT_FLOAT_EQ(VehicleDepth, -3.8f);
}

TEST_F(RickshawTest, LeavesDepthTestOnBlendOffAndTheRestAsFound) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    for (bool blend : {false, true}) {
        for (bool depth : {false, true}) {
            SCOPED_TRACE(testing::Message() << "blend " << blend << " depth test " << depth);
            blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            glBindTexture(GL_TEXTURE_2D, texture);
            glShadeModel(GL_FLAT);
            glFogf(GL_FOG_DENSITY, 0.4f);
            glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glLoadIdentity();
            glTranslatef(1, 2, 3);
            RenderState expected = CaptureRenderState();
            DrawRickshaw(1);
            expected.depthTest = true;
            expected.blend = false;
            expected.modelview = IdentityMatrix();
            EXPECT_EQ(RenderStateChanges(expected, CaptureRenderState()), "");
            EXPECT_EQ(glGetError(), GL_NO_ERROR);
        }
    }
    glDeleteTextures(1, &texture);
}

// The real pictures: the scene behind stays around the rickshaw and is replaced
// by the photograph inside its silhouette.
class RickshawPictureTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        CreateSceneTextures();
    }
    void SetUp() override {
        ASSERT_NE(RickshawTexture, 0u);
        ASSERT_NE(RickshawMaskTexture, 0u);
        SetShowRenderState();
    }

    // The rickshaw at rest, drawn over a plain scene of one colour, with the same
    // random tilts every time.
    static TestFrame DrawOver(float r, float g, float b) {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SeedRandom(11);
        VehicleDepth = -4.1f;
        DrawRickshaw(1);
        return ReadTestFrame();
    }
};

int Channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

TEST_F(RickshawPictureTest, SceneShowsAroundTheRickshawAndNotThroughIt) {
    const TestFrame onBlack = DrawOver(0, 0, 0);
    const TestFrame onWhite = DrawOver(1, 1, 1);
    const TestFrame onScene = DrawOver(0.2f, 0.6f, 0.3f);
    WriteTestFramePng(onScene, TestOutputPath("rickshaw_over_green.png"));
    const uint32_t corner = TestFramePixel(onScene, 0, 0);
    const int scene[3] = {Channel(corner, 24), Channel(corner, 16), Channel(corner, 8)};
    EXPECT_NEAR(scene[1], 153, 1);

    int around = 0, through = 0, outside = 0;
    for (int y = 0; y < TestFrameHeight; y += 2) {
        for (int x = 0; x < TestFrameWidth; x += 2) {
            const uint32_t b = TestFramePixel(onBlack, x, y), w = TestFramePixel(onWhite, x, y),
                           s = TestFramePixel(onScene, x, y);
            bool pictureBlack = true, maskWhite = true, maskBlack = true;
            for (int shift : {24, 16, 8}) {
                pictureBlack = pictureBlack && Channel(b, shift) <= 6;
                maskWhite = maskWhite && Channel(w, shift) >= 249;
                maskBlack = maskBlack && std::abs(Channel(w, shift) - Channel(b, shift)) <= 2;
            }
            const bool inSquare = std::abs(x - 512) < 95 && std::abs(y - 390) < 95;
            if (std::abs(x - 512) > 120 || std::abs(y - 390) > 120) {
                // Far from the square: the scene untouched.
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(Channel(s, 24 - 8 * k), scene[k]) << x << "," << y;
                ++outside;
            } else if (inSquare && pictureBlack && maskWhite) {
                // Around the rickshaw: multiplied by white, black added.
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(Channel(s, 24 - 8 * k), scene[k], 6) << x << "," << y;
                ++around;
            } else if (inSquare && maskBlack && !pictureBlack) {
                // On the rickshaw: the frame was blacked out, only the photograph.
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(Channel(s, 24 - 8 * k), Channel(b, 24 - 8 * k), 2) << x << "," << y;
                ++through;
            }
        }
    }
    EXPECT_GT(outside, 50000);
    EXPECT_GT(around, 800) << "sampled pixels around the rickshaw";
    EXPECT_GT(through, 4000) << "sampled pixels on the rickshaw";
}

// For looking at: the rickshaw shaking in front of the flat curtain, as in
// order 6, and speeding away over it, as in order 7.
TEST_F(RickshawPictureTest, PicturesForReview) {
    ResetTileCurtain();
    CurtainTwist = 0;
    CurtainLookY = 20.0f;
    glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
    VehicleDepth = -4.1f;
    for (int frame = 0; frame < 12; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        DrawTileCurtain();
        DrawRickshaw(frame < 6 ? 1 : 2);
        if (frame == 0) WriteTestFramePng(ReadTestFrame(), TestOutputPath("rickshaw_at_rest.png"));
    }
    EXPECT_TRUE(WriteTestFramePng(ReadTestFrame(), TestOutputPath("rickshaw_leaving.png")));
}

} // namespace
