// The drifting spheres and the globe in a real OpenGL context: the values a
// call moves (the spheres' drift and fan, the frame count, the spin bands),
// the render state left behind, and the globe on screen: lit from the right,
// textured north up and unmirrored, with the real world map for review.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/textures.h"
#include "scenes/aerial_zoom.h"
#include "scenes/globe.h"
#include "scenes/point_field.h"
#include "scenes/rickshaw.h"
#include "scenes/tile_curtain.h"
#include "tests/scenes/scene_test_support.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/render_state.h"

namespace {

// The render state the globe meets in orders 7 to 9: the frame loop's
// start-up state (one projection, texturing on, additive blending, a clear
// of colour and depth before depth writes go off), as the static text lines
// of the earlier orders leave it: blending off and depth writes on.
void SetShowState() {
    SetStartupRenderStateAndClear();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

class GlobeTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        SetShowState();
        // The quadric every sphere is drawn with, made as the show makes it.
        ResetPointField(2);
        ASSERT_NE(SphereQuadric, nullptr);
        for (float& angle : TwistAngles)
            angle = 0;
        GlobeFrames = 0;
        GlobeSpin = 0;
        SceneDepth = 0;
        VehicleDepth = 0.9f;
    }
    // Every small sphere behind the viewer, so only the globe shows.
    static void PutSpheresBehind() {
        for (int i = 1; i <= PointCount; ++i)
            PointZ[i] = -500.0f;
    }
};

// The small spheres as the routine's steps give them, every sphere drawn
// whether it can be seen or not: what the routine's frame must equal.
void DrawEverySmallSphere() {
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, GlowBallTexture);
    gluLookAt(FieldWidth / 2, FieldHeight / 2, 2, 10, 10, 5, 0, 1, 0);
    for (int i = 1; i <= PointCount; ++i) {
        glPushMatrix();
        PointX[i] = static_cast<float>(PointX[i] + 0.2 * std::cos(PointX[i]));
        if (PointZ[i] >= 10)
            PointZ[i] = static_cast<float>(PointZ[i] + 0.9 * std::sin(PointX[i]) - 100);
        else
            PointZ[i] = static_cast<float>((PointZ[i] + 1) - 0.9 * std::sin(PointX[i]));
        glTranslatef(PointX[i], PointY[i] - 5, PointZ[i]);
        gluSphere(SphereQuadric, 0.2f, 12, 12);
        glPopMatrix();
        TwistAngles[i] = static_cast<float>(TwistAngles[i] + 0.004);
        glRotatef(TwistAngles[i], 0.0f, 1.0f, 0.0f);
    }
}

// Spheres that cannot be seen are left out, and the frame is the same to the
// last pixel as with every sphere drawn: spheres close in front, behind,
// fanned out all round, near the edges of the view, blended or opaque.
TEST_F(GlobeTest, LeavingOutTheSpheresOutOfViewChangesNoPixel) {
    struct Case {
        const char* what;
        float twistStep; // TwistAngles[i] = twistStep * i
        float zStart, zStep;
        bool blend;
    };
    const Case cases[] = {
        {"no fan, all in front of the eye", 0.0f, 2.0f, 0.04f, false},
        {"a slight fan, round the eye", 0.05f, -5.0f, 0.075f, true},
        {"fanned all round", 1.7f, -60.0f, 0.35f, false},
        {"fanned all round, additive", 3.1f, -40.0f, 0.25f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPointField(2);
        for (int i = 1; i <= PointCount; ++i) {
            TwistAngles[i] = c.twistStep * i;
            PointZ[i] = c.zStart + c.zStep * i;
        }
        // The globe stays out of the picture: only the spheres are compared.
        GlobeFrames = 300000;
        for (int frame = 0; frame < 3; ++frame) {
            std::vector<float> x(PointX, PointX + PointSlots), z(PointZ, PointZ + PointSlots),
                twist(TwistAngles, TwistAngles + TileSlots);
            const float frames = GlobeFrames;
            SetShowState();
            if (c.blend) glEnable(GL_BLEND);
            DrawGlobeScene();
            const TestFrame drawn = ReadTestFrame();
            std::copy(x.begin(), x.end(), PointX);
            std::copy(z.begin(), z.end(), PointZ);
            std::copy(twist.begin(), twist.end(), TwistAngles);
            GlobeFrames = frames;
            SetShowState();
            if (c.blend) glEnable(GL_BLEND);
            DrawEverySmallSphere();
            GlobeFrames += 1;
            const TestFrame reference = ReadTestFrame();
            const TestFrame empty = (SetShowState(), ReadTestFrame());
            ASSERT_FALSE(reference.rgba == empty.rgba) << "no sphere in view at frame " << frame;
            ASSERT_TRUE(drawn.rgba == reference.rgba) << "frame " << frame;
        }
    }
    GlobeFrames = 0;
}

TEST_F(GlobeTest, SpheresDriftBySineAndCosineOfTheirNewX) {
    struct Case {
        float x, z;
        float xAfter, zAfter;
    };
    // x += 0.2 cos x; then z >= 10 is thrown back by 100 less 0.9 sin x,
    // anything else creeps on by 1 - 0.9 sin x (both on the new x).
    const Case cases[] = {
        {0.0f, 0.0f, 0.2f, 0.8211976289749146f},
        {0.0f, 10.0f, 0.2f, -89.82119750976562f},
        {1.5707963705062866f, 9.95f, 1.5707963705062866f, 10.050000190734863f},
        {3.0f, -50.0f, 2.802001476287842f, -49.2997932434082f},
        {-1.0f, 20.0f, -0.8919395208358765f, -80.7004623413086f},
        {7.0f, 9.99f, 7.15078067779541f, 10.30350112915039f},
    };
    for (int i = 1; i <= PointCount; ++i) {
        const Case& c = cases[i % 6];
        PointX[i] = c.x;
        PointY[i] = static_cast<float>(i);
        PointZ[i] = c.z;
    }
    PointX[201] = 5.0f;
    PointZ[201] = 5.0f;
    DrawGlobeScene();
    for (int i = 1; i <= PointCount; ++i) {
        const Case& c = cases[i % 6];
        SCOPED_TRACE(testing::Message() << "sphere " << i << " x " << c.x << " z " << c.z);
        EXPECT_EQ(PointX[i], c.xAfter);
        EXPECT_EQ(PointZ[i], c.zAfter);
        EXPECT_EQ(PointY[i], static_cast<float>(i)) << "y never moves";
    }
    EXPECT_EQ(PointX[201], 5.0f) << "only the 200 points";
    EXPECT_EQ(PointZ[201], 5.0f);
}

TEST_F(GlobeTest, EachSphereTurnsATinyBitMoreEveryCallAndTheFramesAreCounted) {
    for (int i = 1; i < TileSlots; ++i)
        TwistAngles[i] = 0.5f * i;
    for (int call = 1; call <= 3; ++call) {
        DrawGlobeScene();
        EXPECT_EQ(GlobeFrames, static_cast<float>(call));
    }
    for (int i = 1; i <= 200; ++i) {
        float expected = 0.5f * i;
        for (int call = 0; call < 3; ++call)
            expected = static_cast<float>(expected + 0.004);
        EXPECT_EQ(TwistAngles[i], expected) << "sphere " << i;
    }
    EXPECT_EQ(TwistAngles[201], 100.5f) << "only the 200 spheres";
}

TEST_F(GlobeTest, SpinStepsThroughItsBandsOneTestAfterAnother) {
    PutSpheresBehind();
    struct Case {
        float before;
        float after;
    };
    const Case cases[] = {
        {0.0f, 0.8f},     {45.0f, 45.8f},
        {89.6f, 91.2f},                     // crosses 90: both the first and the second band add
        {90.0f, 91.6f},                     // on the limit: first band, then the second on 90.8
        {139.6f, 141.2f},                   // crosses 140
        {170.0f, 170.8f}, {199.6f, 200.9f}, // crosses 200: 0.8 then 0.5
        {230.0f, 230.5f}, {259.9f, 260.5f}, // crosses 260: 0.5 then 0.1
        {260.0f, 260.6f},                   // on the limit: 0.5 then 0.1
        {300.0f, 300.1f}, {359.9f, 360.0f}, // lands on exactly 360: kept
        {360.0f, 0.0f},                     // 360.1 is above 360: round again
        {359.95f, 0.0f},  {-1.0f, -1.0f},   // below every band (never happens in the show)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "spin " << c.before);
        GlobeSpin = c.before;
        DrawGlobeScene();
        EXPECT_FLOAT_EQ(GlobeSpin, c.after);
    }
    // Exactly: 360 stays 360 for a frame.
    GlobeSpin = 359.9f;
    DrawGlobeScene();
    EXPECT_EQ(GlobeSpin, 360.0f);
    DrawGlobeScene();
    EXPECT_EQ(GlobeSpin, 0.0f);
}

TEST_F(GlobeTest, GlobeIsDrawnAndSpunOnlyWhileTheFrameCountIsInRange) {
    PutSpheresBehind();
    // A white picture for the globe: the middle of the screen shows it.
    const GLuint white = MakeSolidTexture(255, 255, 255);
    const TextureId savedMap = EarthMapTexture;
    EarthMapTexture = white;
    struct Case {
        float framesBefore;
        bool drawn;
    };
    const Case cases[] = {{0, true},      {-1, false},     {-0.5f, true},
                          {199998, true}, {199999, false}, {250000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frames " << c.framesBefore);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GlobeFrames = c.framesBefore;
        GlobeSpin = 10.0f;
        DrawGlobeScene();
        EXPECT_EQ(GlobeFrames, c.framesBefore + 1);
        EXPECT_EQ(GlobeSpin, c.drawn ? 10.8f : 10.0f);
        // The lit front of the globe straight ahead.
        const uint32_t centre = TestFramePixel(ReadTestFrame(), 530, 384);
        if (c.drawn)
            EXPECT_GT((centre >> 24) & 0xFF, 100u);
        else
            EXPECT_EQ(centre >> 8, 0u);
    }
    EarthMapTexture = savedMap;
    glDeleteTextures(1, &white);
}

TEST_F(GlobeTest, DepthTestAndLightingEndOffBlendingAsFound) {
    for (bool depth : {false, true}) {
        for (bool lighting : {false, true}) {
            for (bool blend : {false, true}) {
                SCOPED_TRACE(testing::Message() << "depth test " << depth << " lighting "
                                                << lighting << " blend " << blend);
                depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
                lighting ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
                lighting ? glEnable(GL_LIGHT1) : glDisable(GL_LIGHT1);
                blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                glFogf(GL_FOG_DENSITY, 0.25f);
                glLoadIdentity();
                glTranslatef(3, 2, 1);
                RenderState expected = CaptureRenderState();
                DrawGlobeScene();
                expected.depthTest = false;
                expected.lighting = false;
                expected.light1 = false;
                // The spheres' picture is bound outside the bracket and stays.
                expected.texture = static_cast<GLint>(GlowBallTexture);
                expected.modelview = IdentityMatrix();
                EXPECT_EQ(RenderStateChanges(expected, CaptureRenderState()), "");
                EXPECT_EQ(glGetError(), GL_NO_ERROR);
            }
        }
    }
}

// Where the globe sits on screen: centred straight ahead at eye depth
// SceneDepth - 10 + VehicleDepth, 3.2 units in radius.
struct Disc {
    double x, y, radius;
};
Disc GlobeOnScreen() {
    const double distance = -(SceneDepth - 10.0 + VehicleDepth);
    const double scale = 384.0 / (distance * std::tan(50.0 * M_PI / 180.0));
    return {512.0, 384.0, 3.2 * scale};
}

double Luminance(uint32_t pixel) {
    return ((pixel >> 24) & 0xFF) + ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF);
}

TEST_F(GlobeTest, LightFromTheRightGivesABrightSideAndADarkSide) {
    PutSpheresBehind();
    const GLuint grey = MakeSolidTexture(200, 200, 200);
    const TextureId savedMap = EarthMapTexture;
    EarthMapTexture = grey;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawGlobeScene();
    const TestFrame frame = ReadTestFrame();
    WriteTestFramePng(frame, TestOutputPath("globe_grey_lit.png"));
    const Disc disc = GlobeOnScreen();
    // Strips at 0.9 of the radius left and right of the centre: the light
    // comes from 5 units right of the eye, so the right limb faces it and
    // the left limb turns away.
    double left = 0, right = 0;
    for (int dy = -20; dy <= 20; ++dy) {
        left += Luminance(
            TestFramePixel(frame, static_cast<int>(disc.x - 0.9 * disc.radius), 384 + dy));
        right += Luminance(
            TestFramePixel(frame, static_cast<int>(disc.x + 0.9 * disc.radius), 384 + dy));
    }
    EXPECT_GT(right, 5 * left);
    EXPECT_GT(right / 41, 3 * 80.0) << "the bright side is bright";
    // The brightest spot is right of the centre.
    double brightest = 0;
    int brightestX = 0;
    for (int x = 0; x < TestFrameWidth; ++x) {
        const double l = Luminance(TestFramePixel(frame, x, 384));
        if (l > brightest) {
            brightest = l;
            brightestX = x;
        }
    }
    EXPECT_GT(brightestX, disc.x + 0.2 * disc.radius);
    EXPECT_LT(brightestX, disc.x + 0.8 * disc.radius);
    // The dark side is not cut away: only the ambient light, but drawn.
    EXPECT_GT(left / 41, 3 * 4.0);
    // Opaque and round: the disc ends at its radius.
    EXPECT_EQ(Luminance(TestFramePixel(frame, static_cast<int>(disc.x + 1.15 * disc.radius), 384)),
              0);
    EXPECT_GT(Luminance(TestFramePixel(frame, static_cast<int>(disc.x + 0.9 * disc.radius), 384)),
              60);
    EarthMapTexture = savedMap;
    glDeleteTextures(1, &grey);
}

TEST_F(GlobeTest, MapLiesNorthUpAndUnmirrored) {
    PutSpheresBehind();
    // A picture that tells its own coordinates: red is s, green is t, blue
    // full; lighting scales all three alike, so s = red / blue, t = green /
    // blue wherever the globe is lit well enough.
    const int size = 256;
    std::vector<unsigned char> picture(size * size * 4);
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column) {
            unsigned char* p = &picture[(row * size + column) * 4];
            p[0] = static_cast<unsigned char>(column);
            p[1] = static_cast<unsigned char>(row); // row 0 is t = 0
            p[2] = 255;
            p[3] = 255;
        }
    GLuint coordinates = 0;
    glGenTextures(1, &coordinates);
    glBindTexture(GL_TEXTURE_2D, coordinates);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const TextureId savedMap = EarthMapTexture;
    EarthMapTexture = coordinates;
    glClearColor(0, 0, 0, 0);

    for (float spin : {0.0f, 100.0f, 250.0f}) {
        SCOPED_TRACE(testing::Message() << "spin " << spin);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GlobeSpin = spin;
        DrawGlobeScene();
        const TestFrame frame = ReadTestFrame();
        const Disc disc = GlobeOnScreen();
        auto read = [&](int x, int y, double* s, double* t) {
            const uint32_t p = TestFramePixel(frame, x, y);
            const double blue = (p >> 8) & 0xFF;
            if (blue < 70) return false;
            *s = ((p >> 24) & 0xFF) / blue;
            *t = ((p >> 16) & 0xFF) / blue;
            return true;
        };
        // The north pole (t = 1) is turned up and towards the viewer, a
        // little to the left: the brightest green is up there, not below.
        double bestT = -1;
        int bestX = 0, bestY = 0;
        for (int y = 0; y < TestFrameHeight; y += 2)
            for (int x = 0; x < TestFrameWidth; x += 2) {
                double s = 0, t = 0;
                if (read(x, y, &s, &t) && t > bestT) {
                    bestT = t;
                    bestX = x;
                    bestY = y;
                }
            }
        EXPECT_GT(bestT, 0.95);
        EXPECT_LT(bestY, disc.y - 0.4 * disc.radius) << "the pole sits high on the disc";
        EXPECT_LT(bestX, disc.x) << "and left of centre";
        // Below the pole t grows upwards (north up) and s grows to the
        // right (east to the right, as on the map), apart from the seam.
        int up = 0, down = 0, east = 0, west = 0;
        for (int y = static_cast<int>(disc.y - 0.2 * disc.radius); y < disc.y + 0.6 * disc.radius;
             y += 6)
            for (int x = static_cast<int>(disc.x - 0.3 * disc.radius);
                 x < disc.x + 0.8 * disc.radius; x += 6) {
                double s = 0, t = 0, sRight = 0, tAbove = 0;
                if (!read(x, y, &s, &t)) continue;
                if (read(x, y - 10, &sRight, &tAbove)) (tAbove > t ? up : down)++;
                if (read(x + 10, y, &sRight, &tAbove) && std::abs(sRight - s) < 0.5)
                    (sRight > s ? east : west)++;
            }
        EXPECT_GT(up, 100);
        EXPECT_GT(east, 100);
        EXPECT_LT(down, up / 20 + 1);
        EXPECT_LT(west, east / 20 + 1);
    }
    EarthMapTexture = savedMap;
    glDeleteTextures(1, &coordinates);
}

// The real pictures: the world map texture has north at t = 1, and the
// scene as orders 8 and 9 show it, for looking at.
class GlobePictureTest : public GlobeTest {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        CreateSceneTextures();
    }
};

TEST_F(GlobePictureTest, WorldMapHasAntarcticaAtTheBottomOfTheTexture) {
    ASSERT_NE(EarthMapTexture, 0u);
    glBindTexture(GL_TEXTURE_2D, EarthMapTexture);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    std::vector<unsigned char> texels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Mean brightness of a band of rows (texture rows count from t = 0).
    auto band = [&](double fromT, double toT) {
        const int first = static_cast<int>(fromT * height), last = static_cast<int>(toT * height);
        double sum = 0;
        for (int row = first; row < last; ++row)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k)
                    sum += texels[(static_cast<size_t>(row) * width + x) * 4 + k];
        return sum / ((last - first) * width * 3.0);
    };
    // Both poles are white, but 60 to 68 degrees south is still the ice of
    // Antarctica all round, while the same latitudes north are the North
    // Atlantic, Scandinavia and Siberia.
    const double south = band(0.125, 0.16), north = band(0.84, 0.875);
    EXPECT_GT(south, 150) << "t = 0 is the south";
    EXPECT_LT(north, 110) << "t = 1 is the north";
    EXPECT_LT(band(0.45, 0.55), 120) << "the equator is sea and forest";
}

TEST_F(GlobePictureTest, PicturesForReview) {
    ASSERT_NE(EarthMapTexture, 0u);
    // Order 8 with the field as order 5 scattered it: the spheres drift in
    // and the globe turns in front of them.
    ResetPointField(2);
    VehicleDepth = 0.9f;
    SceneDepth = 0;
    glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
    for (int frame = 1; frame <= 300; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawGlobeScene();
        if (frame == 1 || frame == 120 || frame == 300) {
            char name[64];
            std::snprintf(name, sizeof name, "globe_%03d.png", frame);
            EXPECT_TRUE(WriteTestFramePng(ReadTestFrame(), TestOutputPath(name)));
        }
    }
    // Order 9's first rows bring it closer.
    SceneDepth = 4.0f;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawGlobeScene();
    EXPECT_TRUE(WriteTestFramePng(ReadTestFrame(), TestOutputPath("globe_closer.png")));
}

} // namespace
