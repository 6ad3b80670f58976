// The sphere swarm in a real OpenGL context: each sphere where the turned
// field puts it (compared through feedback mode with the sphere it should
// be), the fog it is seen through, the values each call moves and the state
// it leaves.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/embedded.h"
#include "assets/textures.h"
#include "platform/random.h"
#include "scenes/point_field.h"
#include "scenes/sphere_swarm.h"
#include "tests/scenes/scene_test_support.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// Every sphere but the first ones behind the eye, which looks along +z from
// (10, 10, 0): the camera sees only the spheres a test places.
void PutSpheresBehindTheEye() {
    for (int i = 1; i <= PointCount; ++i) {
        PointX[i] = 10;
        PointY[i] = 10;
        PointZ[i] = -30;
    }
}

class SphereSwarmTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        SetStartupRenderStateAndClear();
        ResetPointField(1);
        savedGlowBall = GlowBallTexture;
        GlowBallTexture = MakeSolidTexture(255, 255, 255);
        FieldSpeed = 0.01f;
        SwarmAngle = 0;
        glDisable(GL_FOG);
        glFogf(GL_FOG_DENSITY, 1.0f);
        const GLfloat black[4] = {0, 0, 0, 0};
        glFogfv(GL_FOG_COLOR, black);
        glColor4f(1, 1, 1, 1);
        PutSpheresBehindTheEye();
    }
    void TearDown() override {
        glDeleteTextures(1, &GlowBallTexture);
        GlowBallTexture = savedGlowBall;
        FieldSpeed = 0.01f;
        SwarmAngle = 0;
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }
    TextureId savedGlowBall = 0;
};

TEST_F(SphereSwarmTest, AngleTurnsSlowlyNearTheEndsOfATurnAndStartsOverAt360) {
    struct Case {
        double before, after;
    };
    const Case cases[] = {
        {0, 0.5},       {59.5, 60},   {60, 60.5}, // exactly 60 still takes the slow step
        {60.5, 62.5},   {200, 202},   {329, 331}, // between 60 and 330 the quick one
        {329.5, 331.5}, {330, 330.5},             // exactly 330 the slow one again
        {359, 359.5},   {359.5, 0},   {359.9, 0}, // 360 or more starts over at 0
        {400, 0},
    };
    for (const Case& c : cases) {
        SwarmAngle = c.before;
        DrawSphereSwarm(1);
        EXPECT_EQ(SwarmAngle, c.after) << "from " << c.before;
    }
    // A whole turn: 120 slow steps up to 60, 135 quick ones to 330, 60 slow
    // ones to 360, which is 0.
    SwarmAngle = 0;
    int calls = 0;
    do {
        DrawSphereSwarm(1);
        ++calls;
    } while (SwarmAngle != 0 && calls < 1000);
    EXPECT_EQ(calls, 120 + 135 + 60);
}

TEST_F(SphereSwarmTest, SpeedClimbsByTheDoubleStepUntilItPassesHalf) {
    struct Case {
        float before, after;
    };
    const Case cases[] = {
        {0.01f, 0.018f},
        {0.02263977751135826f, 0.030639776960015297f}, // double 0.008, stored as a float
        {0.5f, 0.508f},                                // exactly 0.5 still climbs
        {0.50001f, 0.50001f},
        {0.9f, 0.9f},
    };
    for (const Case& c : cases) {
        FieldSpeed = c.before;
        DrawSphereSwarm(1);
        EXPECT_EQ(FieldSpeed, c.after) << "from " << c.before;
    }
    // From the start: 62 frames to the first value above 0.5, then it rests.
    FieldSpeed = 0.01f;
    int calls = 0;
    while (FieldSpeed <= 0.5f) {
        DrawSphereSwarm(1);
        ++calls;
    }
    EXPECT_EQ(calls, 62);
    EXPECT_NEAR(FieldSpeed, 0.506f, 1e-5f);
    const float rested = FieldSpeed;
    DrawSphereSwarm(1);
    EXPECT_EQ(FieldSpeed, rested);
}

TEST_F(SphereSwarmTest, SpheresMoveByTheSpeedBeforeItClimbsAndWrapAtMinusFifty) {
    struct Case {
        const char* what;
        float z, speed, zAfter;
    };
    const Case cases[] = {
        {"a step towards -z", 20.0f, 0.25f, 19.75f},
        {"reaching exactly -50 wraps", -49.5f, 0.5f, 50.0f},
        {"just above -50 stays", -49.25f, 0.5f, -49.75f},
        {"below -50 on entry wraps at once", -80.0f, 0.01f, 50.0f},
        {"from 50 on", 50.0f, 0.125f, 49.875f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(PointZ + 1, PointZ + PointCount + 1, c.z);
        FieldSpeed = c.speed;
        DrawSphereSwarm(1);
        for (int i = 1; i <= PointCount; ++i)
            ASSERT_EQ(PointZ[i], c.zAfter) << "point " << i;
    }
    // x and y are only read.
    for (int i = 1; i <= PointCount; ++i) {
        ASSERT_EQ(PointX[i], 10);
        ASSERT_EQ(PointY[i], 10);
    }
}

TEST_F(SphereSwarmTest, LeavesFogOffAtDensityZeroAndTheCameraAndGlowBallInPlace) {
    for (bool fogBefore : {false, true}) {
        SCOPED_TRACE(testing::Message() << "fog before " << fogBefore);
        fogBefore ? glEnable(GL_FOG) : glDisable(GL_FOG);
        glFogf(GL_FOG_DENSITY, 0.7f);
        const GLfloat fogColour[4] = {0.5f, 0.25f, 0.125f, 1.0f};
        glFogfv(GL_FOG_COLOR, fogColour);
        glTranslatef(3, 4, 5);
        DrawSphereSwarm(1);
        EXPECT_FALSE(glIsEnabled(GL_FOG));
        GLfloat density = -1, colour[4];
        glGetFloatv(GL_FOG_DENSITY, &density);
        glGetFloatv(GL_FOG_COLOR, colour);
        EXPECT_EQ(density, 0.0f);
        EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4),
                  std::vector<GLfloat>(fogColour, fogColour + 4));
        GLint mode = 0, bound = 0, depth = 0, attributes = 0;
        glGetIntegerv(GL_FOG_MODE, &mode);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attributes);
        EXPECT_EQ(mode, GL_EXP);
        EXPECT_EQ(static_cast<GLuint>(bound), GlowBallTexture);
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(attributes, 0);
        // The camera stays on the matrix: from (10, 10, 0) along +z, so the
        // field's +x runs to the left of the screen.
        const GLdouble camera[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 10, -10, 0, 1};
        GLdouble m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m[i], camera[i], 1e-9) << "element " << i;
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "blending is not the swarm's business";
        glLoadIdentity();
    }
    glFogf(GL_FOG_DENSITY, 1.0f);
}

struct FeedbackVertex {
    float x, y, z;
};
// The polygon corners draw() produces, in order.
template <typename Draw> std::vector<FeedbackVertex> CapturePolygons(Draw draw) {
    static std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int used = glRenderMode(GL_RENDER);
    std::vector<FeedbackVertex> corners;
    for (int at = 0; at < used;) {
        EXPECT_EQ(buffer[at], GL_POLYGON_TOKEN);
        if (buffer[at] != GL_POLYGON_TOKEN) break;
        const int count = static_cast<int>(buffer[at + 1]);
        for (int v = 0; v < count; ++v)
            corners.push_back(
                {buffer[at + 2 + 3 * v], buffer[at + 3 + 3 * v], buffer[at + 4 + 3 * v]});
        at += 2 + 3 * count;
    }
    return corners;
}

TEST_F(SphereSwarmTest, EachSphereIsTheSmallGlobeOfItsPointTurnedAboutTheOrigin) {
    // One sphere in view at a time; it must come out as exactly the sphere
    // of radius 0.2, 8 slices and 8 stacks at its point turned by SwarmAngle
    // about (1, 1, 1) through the origin, seen by the camera.
    struct Case {
        double angle;
        float x, y, z;
    };
    const Case cases[] = {{0, 10, 10, 5}, {0, 12, 9, 20}, {120, 11, 15, 13}, {35.5, 4, 6, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "angle " << c.angle << " point " << c.x << ", " << c.y << ", " << c.z);
        PutSpheresBehindTheEye();
        // Behind the eye also after the turn: the other spheres stay out of view.
        for (int i = 1; i <= PointCount; ++i) {
            PointX[i] = PointY[i] = PointZ[i] = -40;
        }
        const int which = 1 + static_cast<int>(c.x) % 7;
        PointX[which] = c.x;
        PointY[which] = c.y;
        PointZ[which] = c.z;
        SwarmAngle = c.angle;
        FieldSpeed = 0.25f;
        const std::vector<FeedbackVertex> drawn = CapturePolygons([] { DrawSphereSwarm(1); });
        const std::vector<FeedbackVertex> expected = CapturePolygons([&] {
            glLoadIdentity();
            gluLookAt(10, 10, 0, 10, 10, 5, 0, 1, 0);
            glRotated(c.angle, 1, 1, 1);
            glTranslatef(c.x, c.y, c.z);
            gluSphere(SphereQuadric, 0.2, 8, 8);
            glLoadIdentity();
        });
        ASSERT_GT(expected.size(), 100u);
        ASSERT_EQ(drawn.size(), expected.size());
        for (size_t k = 0; k < drawn.size(); ++k) {
            ASSERT_NEAR(drawn[k].x, expected[k].x, 1e-3) << "corner " << k;
            ASSERT_NEAR(drawn[k].y, expected[k].y, 1e-3) << "corner " << k;
        }
        EXPECT_EQ(PointZ[which], c.z - 0.25f);
    }
}

TEST_F(SphereSwarmTest, TurnedSwarmSwingsAboutTheWorldOriginNotAboutEachSphere) {
    // A third of a turn about (1, 1, 1) carries the point (11, 15, 13) to
    // (13, 11, 15): 15 ahead of the eye, 3 to the field's +x (screen left)
    // and 1 up. The lit spot's centre shows where the sphere went.
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 1; i <= PointCount; ++i) {
        PointX[i] = PointY[i] = PointZ[i] = -40;
    }
    PointX[1] = 11;
    PointY[1] = 15;
    PointZ[1] = 13;
    SwarmAngle = 120;
    DrawSphereSwarm(1);
    const TestFrame frame = ReadTestFrame();
    double sx = 0, sy = 0, count = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if ((TestFramePixel(frame, x, y) >> 8) != 0) {
                sx += x;
                sy += y;
                ++count;
            }
    ASSERT_GT(count, 0);
    const double f = 1.0 / std::tan(50.0 * Pi / 180.0);
    EXPECT_NEAR(sx / count, 512.0 * (1.0 + f * 0.75 * -3.0 / 15.0), 1.0);
    EXPECT_NEAR(sy / count, 384.0 * (1.0 - f * 1.0 / 15.0), 1.0);
    // A sphere of radius 0.2 at 15 units covers about pi x 4.3 x 4.3 pixels.
    const double radius = 0.2 / (15.0 * std::tan(50.0 * Pi / 180.0)) * 384.0;
    EXPECT_NEAR(count, Pi * radius * radius, 0.3 * Pi * radius * radius);
}

TEST_F(SphereSwarmTest, SpheresAreSeenThroughBlackFogOfDensityPointZeroThree) {
    // White spheres straight ahead at several distances, one at a time: the
    // centre pixel is white times exp(-0.03 x distance), fog on or off
    // before the call.
    glDisable(GL_BLEND);
    for (bool fogBefore : {false, true}) {
        for (float distance : {3.0f, 10.0f, 25.0f, 40.0f}) {
            SCOPED_TRACE(testing::Message()
                         << "fog before " << fogBefore << " distance " << distance);
            fogBefore ? glEnable(GL_FOG) : glDisable(GL_FOG);
            glFogf(GL_FOG_DENSITY, 0.7f);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            PutSpheresBehindTheEye();
            PointZ[1] = distance;
            SwarmAngle = 0;
            DrawSphereSwarm(1);
            const int level = (TestFramePixel(ReadTestFrame(), 512, 384) >> 24) & 0xFF;
            // The nearest surface, which the centre pixel shows, is 0.2 closer.
            EXPECT_NEAR(level, 255.0 * std::exp(-0.03 * (distance - 0.2)), 4.0);
        }
    }
}

TEST_F(SphereSwarmTest, SwarmPicturesForReview) {
    // The swarm as order 4 finds it: the field of the opening after the
    // fast-forward and the title cards' frames, the real glow ball, blending
    // off and depth writes on (the text lines before it left them so).
    glDeleteTextures(1, &GlowBallTexture);
    GlowBallTexture = CreateTextureFromMemory(GlowBallPicture, GlowBallPictureSize);
    ASSERT_NE(GlowBallTexture, 0u);
    SeedRandom(1);
    ResetPointField(1);
    ResetPointField(0);
    FieldSpin = 350.0f;
    DrawPointField(4);
    for (int k = 0; k < 1500; ++k)
        DrawPointField(1);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_FOG);
    glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
    // By then every point lies between -80 and -31, behind this camera: on
    // the first frame those below -50 jump to the far end, and the stream
    // comes in from there.
    for (int i = 1; i <= PointCount; ++i)
        ASSERT_TRUE(PointZ[i] > -80.5f && PointZ[i] < -30.0f)
            << "point " << i << " at " << PointZ[i];
    struct Shot {
        int frame;
        int least; // pixels that differ from the ground
        const char* file;
    };
    int frame = 0;
    for (const Shot shot :
         {Shot{1, 0, "sphere_swarm_first.png"}, Shot{62, 300, "sphere_swarm_62.png"},
          Shot{200, 100, "sphere_swarm_200.png"}}) {
        for (; frame < shot.frame - 1; ++frame)
            DrawSphereSwarm(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawSphereSwarm(1);
        ++frame;
        const TestFrame picture = ReadTestFrame();
        // Small fogged balls, dark with the picture's yellow on them, over
        // the purple ground.
        const uint32_t ground = TestFramePixel(picture, 0, 0);
        int balls = 0, yellow = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t p = TestFramePixel(picture, x, y);
                balls += p != ground;
                yellow += ((p >> 16) & 0xFF) > 20 && (p >> 24) > ((p >> 8) & 0xFF) + 10;
            }
        EXPECT_GE(balls, shot.least) << shot.file;
        EXPECT_GE(yellow, shot.least / 4) << shot.file;
        EXPECT_TRUE(WriteTestFramePng(picture, TestOutputPath(shot.file)));
    }
}

} // namespace
