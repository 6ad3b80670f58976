// The aerial zoom's two routines in a real OpenGL context: where each puts
// its square for a given SceneDepth (through feedback, in an orthographic view
// where window coordinates turn straight back into eye coordinates), what it
// adds to the frame through its fog, the render state it leaves, and the real
// pictures coming up out of the haze.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/textures.h"
#include "scenes/aerial_zoom.h"
#include "tests/scenes/scene_test_support.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/tile_feedback.h"
#include "tests/support/render_state.h"

namespace {

enum class Routine { Far, District, Streets };

const char* NameOf(Routine routine) {
    switch (routine) {
    case Routine::Far:
        return "far (-17)";
    case Routine::District:
        return "near (-40, 3)";
    default:
        return "near (-55, 2)";
    }
}

// Each routine with the offsets the show passes.
void Draw(Routine routine) {
    switch (routine) {
    case Routine::Far:
        DrawAerialFar(-17);
        break;
    case Routine::District:
        DrawAerialNear(-40, 3);
        break;
    case Routine::Streets:
        DrawAerialNear(-55, 2);
        break;
    }
}

// The frame loop's start-up render state: additive blending, the show's
// projection, texturing, no depth writes; fog and depth test off.
void SetStartupState() {
    SetShowRenderState();
    glDisable(GL_FOG);
}

class AerialZoomTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        saved = {AerialRegionTexture, AerialDistrictTexture, AerialStreetsTexture};
        savedDepth = SceneDepth;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_FOG);
    }
    void TearDown() override {
        AerialRegionTexture = saved[0];
        AerialDistrictTexture = saved[1];
        AerialStreetsTexture = saved[2];
        SceneDepth = savedDepth;
        SetDemoProjection();
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }
    std::vector<TextureId> saved;
    float savedDepth = 0;
};

TEST_F(AerialZoomTest, SceneDepthStartsAtZero) {
    EXPECT_EQ(savedDepth, 0.0f);
}

TEST_F(AerialZoomTest, SquareSitsAtSceneDepthPlusOffsetUprightAndUnmirrored) {
    // z is SceneDepth + offset - 40: SceneDepth - 57 for the region,
    // - 80 for the districts, - 95 for the streets, which also sit 6 lower.
    // The region's last frame comes just below 55, two units from the eye.
    struct Case {
        Routine routine;
        float depth;
        double y, z;
    };
    const Case cases[] = {
        {Routine::Far, 30.0f, 0, 30.0f - 57.0},       {Routine::Far, 38.6f, 0, 38.6f - 57.0},
        {Routine::Far, 54.99f, 0, 54.99f - 57.0},     {Routine::District, 55.0f, 0, 55.0 - 80.0},
        {Routine::District, 74.9f, 0, 74.9f - 80.0},  {Routine::Streets, 75.0f, -6, 75.0 - 95.0},
        {Routine::Streets, 90.25f, -6, 90.25 - 95.0}, {Routine::District, 90.25f, 0, 90.25 - 80.0},
    };
    SetEyeBoxProjection();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << NameOf(c.routine) << " at SceneDepth " << c.depth);
        SceneDepth = c.depth;
        bool whole = false;
        auto quads = CaptureTiles([&] { Draw(c.routine); }, &whole);
        ASSERT_TRUE(whole);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(SceneDepth, c.depth) << "the routines only read the depth";
        for (const FeedbackVertex& v : quads[0].corner) {
            const EyeSpaceCorner e = EyeCorner(v);
            // s = 0 on the left, t = 0 at the bottom: the picture upright.
            EXPECT_NEAR(e.x, v.s == 0 ? -40.0 : 40.0, 1e-3);
            EXPECT_NEAR(e.y, c.y + (v.t == 0 ? -40.0 : 40.0), 1e-3);
            EXPECT_NEAR(e.z, c.z, 1e-3);
            EXPECT_TRUE((v.s == 0 || v.s == 1) && (v.t == 0 || v.t == 1));
            EXPECT_TRUE(v.r == 1 && v.g == 1 && v.b == 1 && v.a == 1);
        }
    }
}

TEST_F(AerialZoomTest, EachRoutineLeavesBlendingOffAndTheRestAsFound) {
    const GLfloat oddFog[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    for (Routine routine : {Routine::Far, Routine::District, Routine::Streets}) {
        for (bool blend : {false, true}) {
            for (bool fog : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << NameOf(routine) << " blend " << blend << " fog " << fog);
                SceneDepth = 40;
                blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
                fog ? glEnable(GL_FOG) : glDisable(GL_FOG);
                glBlendFunc(GL_ONE, GL_ZERO);
                glFogf(GL_FOG_DENSITY, 0.3f);
                glFogfv(GL_FOG_COLOR, oddFog);
                glFogf(GL_FOG_START, 2.0f);
                glFogf(GL_FOG_END, 9.0f);
                glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
                glBindTexture(GL_TEXTURE_2D, 555);
                glLoadIdentity();
                glTranslatef(1, 2, 3);
                RenderState expected = CaptureRenderState();
                Draw(routine);

                expected.blend = false;
                expected.modelview = IdentityMatrix();
                EXPECT_EQ(RenderStateChanges(expected, CaptureRenderState()), "");
            }
        }
    }
}

TEST_F(AerialZoomTest, RegionComesOutOfWhiteHazeAndTheCloseLevelsAreClear) {
    // A plain picture of colour c: in the middle of the screen the region
    // shows f c + (1 - f) white with f = exp(-0.02 d) at eye distance d, added
    // to what the frame held; the close levels show c unfogged, even where
    // the caller left fog on (the show never does; the density is theirs).
    const unsigned char c[3] = {0, 128, 64};
    AerialRegionTexture = MakeSolidTexture(c[0], c[1], c[2]);
    AerialDistrictTexture = MakeSolidTexture(c[0], c[1], c[2]);
    AerialStreetsTexture = MakeSolidTexture(c[0], c[1], c[2]);
    SetStartupState();
    struct Case {
        Routine routine;
        float depth;
        double background; // grey the frame was cleared to
        double fog;        // picture share f; 1 is unfogged
    };
    const Case cases[] = {
        {Routine::Far, 30.0f, 0.0, std::exp(-0.02 * 27)},
        {Routine::Far, 40.0f, 0.0, std::exp(-0.02 * 17)},
        {Routine::Far, 54.7f, 0.0, std::exp(-0.02 * (57 - 54.7))},
        {Routine::Far, 45.0f, 0.2, std::exp(-0.02 * 12)},
        {Routine::District, 60.0f, 0.0, 1.0},
        {Routine::District, 70.0f, 0.2, 1.0},
        {Routine::Streets, 80.0f, 0.0, 1.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << NameOf(k.routine) << " at SceneDepth " << k.depth);
        SceneDepth = k.depth;
        glClearColor(k.background, k.background, k.background, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Draw(k.routine);
        const uint32_t pixel = TestFramePixel(ReadTestFrame(), 512, 384);
        for (int i = 0; i < 3; ++i) {
            const double picture = k.fog * c[i] / 255.0 + (1 - k.fog);
            const double expected = std::min(1.0, picture + k.background) * 255.0;
            EXPECT_NEAR(static_cast<double>((pixel >> (24 - 8 * i)) & 0xFF), expected, 3.0)
                << "channel " << i;
        }
    }
    GLuint names[3] = {AerialRegionTexture, AerialDistrictTexture, AerialStreetsTexture};
    glDeleteTextures(3, names);
}

// The real pictures, as the show creates them.
class RealAerialTest : public AerialZoomTest {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        CreateSceneTextures();
        LoadGlyphTextures();
    }
    void SetUp() override {
        AerialZoomTest::SetUp();
        ASSERT_NE(AerialRegionTexture, 0u);
        ASSERT_NE(AerialDistrictTexture, 0u);
        ASSERT_NE(AerialStreetsTexture, 0u);
        SetStartupState();
        glClearColor(0, 0, 0, 1);
    }
};

TEST_F(RealAerialTest, TheDiveFromTheHazeToTheStreets) {
    struct Shot {
        Routine routine;
        float depth;
        const char* name;
    };
    // The frames the show passes through, the region's last one included.
    const Shot shots[] = {
        {Routine::Far, 30.0f, "aerial-far-30.png"},
        {Routine::Far, 45.0f, "aerial-far-45.png"},
        {Routine::Far, 54.9f, "aerial-far-54.9.png"},
        {Routine::District, 55.2f, "aerial-district-55.2.png"},
        {Routine::District, 74.9f, "aerial-district-74.9.png"},
        {Routine::Streets, 75.05f, "aerial-streets-75.png"},
        {Routine::Streets, 85.0f, "aerial-streets-85.png"},
    };
    std::vector<int> darkest;
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        SceneDepth = shot.depth;
        glClear(GL_COLOR_BUFFER_BIT);
        Draw(shot.routine);
        const TestFrame frame = ReadTestFrame();
        EXPECT_TRUE(WriteTestFramePng(frame, TestOutputPath(shot.name)));
        // The darkest pixel of the middle of the screen (seen from 27 units
        // the square leaves a strip at either side).
        int low = 255;
        for (int y = 0; y < TestFrameHeight; y += 3)
            for (int x = 100; x < TestFrameWidth - 100; x += 3) {
                const uint32_t p = TestFramePixel(frame, x, y);
                low = std::min<int>(low, std::min({p >> 24, (p >> 16) & 0xFF, (p >> 8) & 0xFF}));
            }
        darkest.push_back(low);
    }
    // Each picture was stored plain the first time it was drawn.
    for (TextureId picture : {AerialRegionTexture, AerialDistrictTexture, AerialStreetsTexture}) {
        glBindTexture(GL_TEXTURE_2D, picture);
        GLint compressed = GL_TRUE;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        EXPECT_FALSE(compressed) << "texture " << picture;
    }
    // At 30 the haze lifts every pixel to at least (1 - exp(-0.54)) white;
    // close up the city's dark parts show through.
    EXPECT_GE(darkest[0], 100);
    EXPECT_LT(darkest[2], 60);
    for (size_t i = 3; i < darkest.size(); ++i)
        EXPECT_LT(darkest[i], 40) << shots[i].name;
}

} // namespace
