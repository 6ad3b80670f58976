// The word END in dots, in a real OpenGL context: the points of one frame
// caught in feedback mode under a parallel projection (so every dot comes
// back with its eye-space place), the random shifts against our generator's
// sequence, the letters' edges, the tumble and the render state.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/random.h"
#include "scenes/point_word.h"
#include "tests/scenes/point_feedback.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/tile_feedback.h"
#include "tests/support/render_state.h"

namespace {

class PointWordTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        savedSpin = WordSpin;
        WordSpin = 0;
        SetParallelView();
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        SeedRandom(1);
    }
    void TearDown() override {
        WordSpin = savedSpin;
        SeedRandom(1);
        glLoadIdentity();
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }
    float savedSpin = 0;
};

// One sample of the grid as the first frame (no turn yet) shows it.
struct Sample {
    double x, y;   // the grid position, shift taken off
    int shifts[4]; // each dot's shift
};

// Groups the dots of one unturned frame in fours and takes each dot's shift
// off with the random numbers the frame must have drawn, in drawing order.
std::vector<Sample> SamplesOf(const std::vector<Dot>& dots, unsigned seed) {
    SeedRandom(seed);
    std::vector<Sample> samples;
    for (size_t i = 0; i + 4 <= dots.size(); i += 4) {
        Sample sample;
        for (int k = 0; k < 4; ++k) {
            const Dot& dot = dots[i + k];
            sample.shifts[k] = NextRandom() % 2;
            const double x = dot.x - sample.shifts[k];
            if (k == 0) {
                sample.x = x;
                sample.y = dot.y;
            }
            EXPECT_NEAR(x, sample.x, 1e-4) << "dot " << k << " of sample " << i / 4;
            // y is never shifted, and the four go back 0.2 apart.
            EXPECT_NEAR(dot.y, sample.y, 1e-4) << "dot " << k << " of sample " << i / 4;
            EXPECT_NEAR(dot.z, -20.0 - 0.2 * k, 1e-3) << "dot " << k << " of sample " << i / 4;
        }
        samples.push_back(sample);
    }
    return samples;
}

TEST_F(PointWordTest, FirstFrameDrawsTheWordsFifteenHundredSevenSamplesInFourDotsEach) {
    const auto dots = CaptureDots([] { DrawPointWord(); });
    ASSERT_EQ(dots.size(), 6028u);
    const int afterFrame = NextRandom();
    const std::vector<Sample> samples = SamplesOf(dots, 1);
    ASSERT_EQ(samples.size(), 1507u);
    // Exactly one random number per dot: the frame left the sequence at its
    // 6029th value.
    EXPECT_EQ(afterFrame, NextRandom());

    std::map<char, int> letters;
    int shimmering = 0, sameShift = 0, onLeftEdge = 0;
    for (const Sample& s : samples) {
        letters[s.x <= -6 ? 'E' : s.x <= 4 ? 'N' : 'D']++;
        EXPECT_GE(s.y, -9.0);
        EXPECT_LE(s.y, 9.0);
        const bool allSame =
            s.shifts[0] == s.shifts[1] && s.shifts[1] == s.shifts[2] && s.shifts[2] == s.shifts[3];
        (allSame ? sameShift : shimmering)++;
        // The E's spine starts at x = -12, the grid's first column, exactly:
        // the edge counts as inside.
        if (std::fabs(s.x + 12.0) < 1e-3) ++onLeftEdge;
    }
    EXPECT_EQ(letters['E'], 445);
    EXPECT_EQ(letters['N'], 562);
    EXPECT_EQ(letters['D'], 500);
    EXPECT_EQ(onLeftEdge, 45) << "rows -8.8 to 8.8 of the first column";
    // The four dots of a sample are shifted independently.
    EXPECT_GT(shimmering, 1000);
    EXPECT_GT(sameShift, 100);
}

TEST_F(PointWordTest, NextFrameShimmersDifferentlyOverTheSameSamples) {
    const auto first = SamplesOf(CaptureDots([] { DrawPointWord(); }), 1);
    WordSpin = 0;
    SeedRandom(99);
    const auto second = SamplesOf(CaptureDots([] { DrawPointWord(); }), 99);
    ASSERT_EQ(first.size(), second.size());
    int moved = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_NEAR(first[i].x, second[i].x, 1e-4);
        EXPECT_NEAR(first[i].y, second[i].y, 1e-4);
        for (int k = 0; k < 4; ++k)
            moved += first[i].shifts[k] != second[i].shifts[k];
    }
    EXPECT_GT(moved, 1000);
}

TEST_F(PointWordTest, SampleOnARectangleEdgeCountsAsInside) {
    struct Case {
        float x, y;
        bool lit;
        const char* where;
    };
    const float above = 1e-5f;
    const Case cases[] = {
        {-12, 0, true, "left edge of the E's spine"},
        {-12 - above, 0, false, "just left of it"},
        {-12, 9, true, "top left corner of the E"},
        {-12, 9 + above, false, "just above it"},
        {-6, 9, true, "end of the E's top arm"},
        {-6 + above, 7, false, "just past it"},
        {-8, 1, true, "corner of the E's middle arm"},
        {-7.5f, 0, false, "past the middle arm"},
        {-6, -6, true, "corner of the E's bottom arm"},
        {-5, 0, false, "between E and N"},
        {-4, -9, true, "foot of the N's left post"},
        {-1, 4.5f, true, "where two steps of the N's diagonal meet"},
        {0, 0, true, "middle of the diagonal"},
        {-1.5f, 0, false, "beside the diagonal"},
        {4, 9, true, "top right corner of the N"},
        {4 + above, 9, false, "just past it"},
        {5, 0, false, "between N and D"},
        {6, -9, true, "foot of the D's post"},
        {12, 8, true, "top of the D's round side"},
        {12, 8 + above, false, "just above it"},
        {11, 8.5f, false, "the D's cut corner"},
        {9, 0, false, "inside the D's bowl"},
        {12 + above, 0, false, "right of the word"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointWordSampleLit(c.x, c.y), c.lit)
            << c.where << " (" << c.x << ", " << c.y << ")";
}

TEST_F(PointWordTest, WordTumblesHalfADegreePerFrameAboutTheDiagonalWithoutWrapping) {
    // The unturned dots of the first frame, and the same frame (same random
    // numbers) turned: every dot is the unturned one rotated about (1, 1, 1)
    // through the centre 20 units ahead.
    const auto flat = CaptureDots([] { DrawPointWord(); });
    ASSERT_EQ(WordSpin, 0.5f);
    struct Case {
        float spin;
    };
    for (Case c : {Case{90.0f}, Case{400.0f}, Case{-30.0f}}) {
        SCOPED_TRACE(testing::Message() << "spin " << c.spin);
        WordSpin = c.spin;
        SeedRandom(1);
        const auto turned = CaptureDots([] { DrawPointWord(); });
        ASSERT_EQ(turned.size(), flat.size());
        EXPECT_EQ(WordSpin, c.spin + 0.5f);
        const double a = c.spin * M_PI / 180.0, u = 1.0 / std::sqrt(3.0);
        const double cs = std::cos(a), sn = std::sin(a), t = 1 - cs;
        // Rotation about the unit axis (u, u, u).
        const double r[3][3] = {{t * u * u + cs, t * u * u - sn * u, t * u * u + sn * u},
                                {t * u * u + sn * u, t * u * u + cs, t * u * u - sn * u},
                                {t * u * u - sn * u, t * u * u + sn * u, t * u * u + cs}};
        for (size_t i = 0; i < flat.size(); ++i) {
            const double p[3] = {flat[i].x, flat[i].y, flat[i].z + 20.0};
            const double x = r[0][0] * p[0] + r[0][1] * p[1] + r[0][2] * p[2];
            const double y = r[1][0] * p[0] + r[1][1] * p[1] + r[1][2] * p[2];
            const double z = r[2][0] * p[0] + r[2][1] * p[1] + r[2][2] * p[2] - 20.0;
            ASSERT_NEAR(turned[i].x, x, 2e-3) << "dot " << i;
            ASSERT_NEAR(turned[i].y, y, 2e-3) << "dot " << i;
            ASSERT_NEAR(turned[i].z, z, 2e-2) << "dot " << i;
        }
    }
    // Far past a full turn the angle is still passed on as it is.
    WordSpin = 359.75f;
    DrawPointWord();
    EXPECT_EQ(WordSpin, 360.25f);
    WordSpin = 100000.0f;
    DrawPointWord();
    EXPECT_EQ(WordSpin, 100000.5f);
}

TEST_F(PointWordTest, LeavesTheWordsMatrixAndTheRestAsFound) {
    for (float spin : {0.0f, 37.5f}) {
        SCOPED_TRACE(testing::Message() << "spin " << spin);
        WordSpin = spin;
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        glBindTexture(GL_TEXTURE_2D, 77);
        glPointSize(3.0f);
        glEnable(GL_BLEND);
        RenderState expected = CaptureRenderState();
        ASSERT_TRUE(expected.texture2D);
        DrawPointWord();

        // The modelview matrix stays where the word was drawn from.
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(0, 0, -20);
        glRotatef(spin, 1, 1, 1);
        glGetFloatv(GL_MODELVIEW_MATRIX, expected.modelview.data());
        glPopMatrix();
        EXPECT_EQ(RenderStateChanges(expected, CaptureRenderState()), "");
    }
    glPointSize(1.0f);
    glDisable(GL_BLEND);
}

TEST_F(PointWordTest, DotsArePaleYellowGreen) {
    glLoadIdentity();
    static std::vector<GLfloat> buffer(1 << 18);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    DrawPointWord();
    const int used = glRenderMode(GL_RENDER);
    ASSERT_GT(used, 0);
    int points = 0;
    for (int at = 0; at + 8 <= used; at += 8, ++points) {
        ASSERT_EQ(buffer[at], GL_POINT_TOKEN);
        EXPECT_NEAR(buffer[at + 4], 0.9f, 1e-3);
        EXPECT_NEAR(buffer[at + 5], 1.0f, 1e-3);
        EXPECT_NEAR(buffer[at + 6], 0.6f, 1e-3);
        EXPECT_NEAR(buffer[at + 7], 1.0f, 1e-3);
    }
    EXPECT_EQ(points, 6028);
}

// Frames of the tumbling word under the demo's projection over the
// invitation's purple, for review.
TEST_F(PointWordTest, WordPicturesForReview) {
    SetDemoProjection();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    for (float spin : {0.0f, 30.0f, 120.0f, 250.0f}) {
        glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
        glClear(GL_COLOR_BUFFER_BIT);
        WordSpin = spin;
        DrawPointWord();
        const TestFrame frame = ReadTestFrame();
        ASSERT_TRUE(WriteTestFramePng(
            frame,
            TestOutputPath("point-word-spin" + std::to_string(static_cast<int>(spin)) + ".png")));
        int lit = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                lit += TestFramePixel(frame, x, y) == 0xE6FF99FFu;
        // Single-pixel dots, many of them on top of each other.
        EXPECT_GT(lit, 2000) << "spin " << spin;
        EXPECT_LE(lit, 6028) << "spin " << spin;
    }
}

} // namespace
