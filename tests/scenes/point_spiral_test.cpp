// The point spiral in a real OpenGL context: its 1000 dots caught in feedback
// mode under a parallel projection (every dot comes back with its eye-space
// place, even one behind the viewer), the turn that piles up from dot to dot,
// the spin's growth and wrap, and the render state.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "scenes/point_spiral.h"
#include "scenes/rickshaw.h"
#include "tests/scenes/point_feedback.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/tile_feedback.h"
#include "tests/support/render_state.h"

namespace {

// Where group g (j = 1 + 3g) stands before any turn: integer divisions, so
// x runs -10 to -24 and z goes 0 to 74 behind the rickshaw.
Dot GroupPlace(int g, double vehicleDepth) {
    const int j = 1 + 3 * g;
    return {static_cast<double>(-10 - j / 10), -10.0, -(j / 2) - vehicleDepth};
}

class PointSpiralTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        savedSpin = SpiralSpin;
        savedDepth = VehicleDepth;
        SpiralSpin = 0;
        VehicleDepth = 50.0f;
        SetParallelView();
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
    }
    void TearDown() override {
        SpiralSpin = savedSpin;
        VehicleDepth = savedDepth;
        glLoadIdentity();
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }
    float savedSpin = 0, savedDepth = 0;
};

TEST_F(PointSpiralTest, FirstCallDrawsFiftyPlacesTwentyTimesEach) {
    const auto dots = CaptureDots([] { DrawPointSpiral(); });
    ASSERT_EQ(dots.size(), 1000u);
    std::map<std::pair<long, long>, int> places; // (x, z) in thousandths
    for (size_t k = 0; k < dots.size(); ++k) {
        const Dot expected = GroupPlace(static_cast<int>(k / 20), 50.0);
        ASSERT_NEAR(dots[k].x, expected.x, 1e-3) << "dot " << k;
        ASSERT_NEAR(dots[k].y, -10.0, 1e-3) << "dot " << k;
        ASSERT_NEAR(dots[k].z, expected.z, 2e-3) << "dot " << k;
        places[{std::lround(dots[k].x * 1000), std::lround(dots[k].z * 1000)}]++;
    }
    EXPECT_EQ(places.size(), 50u);
    for (const auto& [place, count] : places)
        EXPECT_EQ(count, 20) << "at x " << place.first / 1000.0 << ", z " << place.second / 1000.0;
    EXPECT_EQ(SpiralSpin, 0.005f);
}

// Dot k is turned about the view axis k times the spin of this call: the turn
// carries on from dot to dot and from group to group.
TEST_F(PointSpiralTest, DotKIsTurnedKTimesTheSpin) {
    for (float spin : {0.37f, 3.0f, 45.5f}) {
        SCOPED_TRACE(testing::Message() << "spin " << spin);
        SpiralSpin = spin;
        const auto dots = CaptureDots([] { DrawPointSpiral(); });
        ASSERT_EQ(dots.size(), 1000u);
        for (size_t k = 0; k < dots.size(); ++k) {
            const Dot base = GroupPlace(static_cast<int>(k / 20), 50.0);
            const double a = k * spin * M_PI / 180.0;
            ASSERT_NEAR(dots[k].x, base.x * std::cos(a) - base.y * std::sin(a), 0.01)
                << "dot " << k;
            ASSERT_NEAR(dots[k].y, base.x * std::sin(a) + base.y * std::cos(a), 0.01)
                << "dot " << k;
            ASSERT_NEAR(dots[k].z, base.z, 2e-3) << "dot " << k;
        }
        // Left behind in the matrix: the turn of all 1000 dots.
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        const double a = 1000.0 * spin * M_PI / 180.0;
        EXPECT_NEAR(m[0], std::cos(a), 1e-3);
        EXPECT_NEAR(m[1], std::sin(a), 1e-3);
        EXPECT_NEAR(m[4], -std::sin(a), 1e-3);
        EXPECT_NEAR(m[5], std::cos(a), 1e-3);
        EXPECT_NEAR(m[10], 1.0, 1e-6);
        EXPECT_NEAR(m[12], 0.0, 1e-6);
        EXPECT_NEAR(m[14], 0.0, 1e-6);
    }
}

TEST_F(PointSpiralTest, SpinGrowsByFiveThousandthsAndWrapsToOneOnlyAbove360) {
    struct Case {
        float before, after;
    };
    const Case cases[] = {
        {0.0f, 0.005f},     {1.0f, static_cast<float>(1.0f + 0.005)},
        {359.995f, 360.0f}, // lands on 360 exactly: not wrapped
        {360.0f, 1.0f},     // the first value above 360 becomes 1, not 0
        {359.999f, 1.0f},   {-2.0f, static_cast<float>(-2.0f + 0.005)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "spin " << c.before);
        SpiralSpin = c.before;
        DrawPointSpiral();
        EXPECT_EQ(SpiralSpin, c.after);
    }
    // Single precision through many calls: the growth keeps to 0.005 a call.
    SpiralSpin = 0;
    for (int call = 0; call < 400; ++call)
        DrawPointSpiral();
    EXPECT_NEAR(SpiralSpin, 2.0, 1e-4);
}

TEST_F(PointSpiralTest, DepthFollowsTheRickshawUnclamped) {
    for (float depth : {50.0f, 4.0f, -20.0f}) {
        SCOPED_TRACE(testing::Message() << "VehicleDepth " << depth);
        VehicleDepth = depth;
        SpiralSpin = 0;
        const auto dots = CaptureDots([] { DrawPointSpiral(); });
        ASSERT_EQ(dots.size(), 1000u);
        for (size_t k = 0; k < dots.size(); k += 20)
            EXPECT_NEAR(dots[k].z, GroupPlace(static_cast<int>(k / 20), depth).z, 2e-3) << k;
        // With the rickshaw behind the viewer the nearest dots are behind it too.
        if (depth < 0) {
            EXPECT_NEAR(dots[0].z, 20.0, 2e-3);
        }
    }
}

TEST_F(PointSpiralTest, LeavesTheAttributesAsFound) {
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, 77);
    glPointSize(2.0f);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    RenderState expected = CaptureRenderState();
    ASSERT_TRUE(expected.texture2D);
    DrawPointSpiral();
    // The matrix is the spiral's own to leave (its loads and turns).
    expected.modelview = CaptureRenderState().modelview;
    EXPECT_EQ(RenderStateChanges(expected, CaptureRenderState()), "");
    glPointSize(1.0f);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(PointSpiralTest, DotsAreWhite) {
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    static std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    DrawPointSpiral();
    const int used = glRenderMode(GL_RENDER);
    ASSERT_EQ(used, 1000 * 8);
    for (int at = 0; at < used; at += 8)
        for (int i = 4; i < 8; ++i)
            ASSERT_EQ(buffer[at + i], 1.0f);
}

// The spiral under the demo's projection as orders 6 and 7 show it: from the
// straight line of the first call to the arms a few thousand calls later,
// far away and with the rickshaw close.
TEST_F(PointSpiralTest, SpiralPicturesForReview) {
    SetDemoProjection();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    struct Shot {
        float spin, depth;
    };
    for (Shot s : {Shot{0.0f, 50.0f}, Shot{0.5f, 50.0f}, Shot{2.5f, 50.0f}, Shot{6.0f, 50.0f},
                   Shot{6.0f, 4.0f}}) {
        glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
        glClear(GL_COLOR_BUFFER_BIT);
        SpiralSpin = s.spin;
        VehicleDepth = s.depth;
        DrawPointSpiral();
        glLoadIdentity();
        const TestFrame frame = ReadTestFrame();
        ASSERT_TRUE(WriteTestFramePng(
            frame, TestOutputPath("point-spiral-spin" + std::to_string(s.spin).substr(0, 3) +
                                  "-depth" + std::to_string(static_cast<int>(s.depth)) + ".png")));
        int white = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                white += TestFramePixel(frame, x, y) == 0xFFFFFFFFu;
        if (s.spin == 0.0f) {
            // Fifty places, each drawn twenty times; far down the line a few
            // of them fall on the same pixel.
            EXPECT_LE(white, 50);
            EXPECT_GE(white, 40);
        } else {
            EXPECT_GT(white, 50) << "spin " << s.spin;
        }
    }
}

} // namespace
