// The starfield skybox in a real OpenGL context: each face's corners where
// the cube puts them with the picture's corners on them (read back through a
// four-colour test picture, looking at each face in turn), the whole view
// covered opaquely whatever the state, and the state left behind.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/embedded.h"
#include "assets/textures.h"
#include "draw/plain_texture.h"
#include "scenes/skybox.h"
#include "tests/scenes/scene_test_support.h"
#include "tests/support/gl_test_context.h"

namespace {

// A 2 x 2 picture, one colour per corner of texture space: which corner of
// the picture sits at a spot of the screen shows in that spot's colour.
constexpr uint32_t CornerColour[2][2] = {
    {0xFF0000FF, 0x00FF00FF}, // (s 0, t 0), (s 0, t 1): red, green
    {0x0000FFFF, 0xFFFF00FF}, // (s 1, t 0), (s 1, t 1): blue, yellow
};
GLuint MakeCornerPicture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    unsigned char texels[16];
    for (int t = 0; t < 2; ++t)
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 4; ++k)
                texels[4 * (2 * t + s) + k] = (CornerColour[s][t] >> (24 - 8 * k)) & 0xFF;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    return name;
}

class SkyboxTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        SetStartupRenderStateAndClear();
        savedStarfield = StarfieldTexture;
        StarfieldTexture = MakeCornerPicture();
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    void TearDown() override {
        glDeleteTextures(1, &StarfieldTexture);
        StarfieldTexture = savedStarfield;
        SetDemoProjection();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }
    TextureId savedStarfield = 0;
};

struct Corner {
    float s, t;
    float x, y, z;
};
// The cube's faces worked out from its geometry: the sky is a cube of
// half-size 120 about the origin, and each face shows the whole picture
// upright and unmirrored to someone outside the cube looking at it. On the
// four upright faces the picture's top is at +y; the top face has its top
// edge along the far face (z = -120), the bottom face along the near one
// (z = +120). So the picture's corner (s, t) of a face with outward normal n
// and picture-up u lies at 120 (n + (2s - 1) r + (2t - 1) u), where r = u x n
// is the picture's right as seen from outside.
struct Vector {
    float x, y, z;
};
struct FaceFrame {
    Vector normal, up;
};
constexpr FaceFrame FaceFrames[6] = {
    {{0, 0, -1}, {0, 1, 0}}, // far
    {{1, 0, 0}, {0, 1, 0}},  // right
    {{0, 0, 1}, {0, 1, 0}},  // near
    {{-1, 0, 0}, {0, 1, 0}}, // left
    {{0, 1, 0}, {0, 0, -1}}, // top
    {{0, -1, 0}, {0, 0, 1}}, // bottom
};

std::vector<std::vector<Corner>> CubeFaces() {
    std::vector<std::vector<Corner>> faces;
    for (const FaceFrame& f : FaceFrames) {
        const Vector n = f.normal, u = f.up;
        const Vector r = {u.y * n.z - u.z * n.y, u.z * n.x - u.x * n.z, u.x * n.y - u.y * n.x};
        std::vector<Corner> face;
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& st : corners) {
            const float a = 2 * st[0] - 1, b = 2 * st[1] - 1;
            face.push_back({st[0], st[1], 120 * (n.x + a * r.x + b * u.x),
                            120 * (n.y + a * r.y + b * u.y), 120 * (n.z + a * r.z + b * u.z)});
        }
        faces.push_back(face);
    }
    return faces;
}
const std::vector<std::vector<Corner>> Faces = CubeFaces();

TEST(SkyboxFaces, TheDerivedCubeHasSixDistinctFacesOfFourOfItsEightCorners) {
    // Guards the derivation itself: every corner is a corner of the cube,
    // each face lies in its own plane, and each cube corner belongs to three.
    std::vector<int> uses(8, 0);
    ASSERT_EQ(Faces.size(), 6u);
    for (const auto& face : Faces) {
        for (const Corner& c : face) {
            for (float v : {c.x, c.y, c.z})
                ASSERT_EQ(std::fabs(v), 120.0f);
            ++uses[(c.x > 0) * 4 + (c.y > 0) * 2 + (c.z > 0)];
        }
    }
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(uses[k], 3) << "cube corner " << k;
}

TEST_F(SkyboxTest, EveryFaceShowsThePictureWithItsCornersOnTheCubes) {
    // The cube stands 40 units in front of the eye. To see each face, even
    // those behind or beside the eye, the test turns the projection towards
    // it (the routine only ever loads the modelview matrix); then a spot on
    // the way from the face's centre to each corner must show that corner's
    // colour of the picture.
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(testing::Message() << "face " << f + 1);
        double cx = 0, cy = 0, cz = 0;
        for (const Corner& c : Faces[f]) {
            cx += c.x / 4.0;
            cy += c.y / 4.0;
            cz += (c.z - 40) / 4.0;
        }
        const bool vertical = std::fabs(cy) > 100;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(100.0, 1.3333333333333333, 1.0, 1000.0);
        gluLookAt(0, 0, 0, cx, cy, cz, 0, vertical ? 0 : 1, vertical ? -1 : 0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT);
        DrawSkybox();
        const TestFrame frame = ReadTestFrame();

        GLdouble model[16], projection[16];
        GLint viewport[4];
        glLoadIdentity();
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (const Corner& c : Faces[f]) {
            // 60 % of the way out, so the spot is on this face and well
            // inside the picture's corner texel.
            const double x = cx + 0.6 * (c.x - cx), y = cy + 0.6 * (c.y - cy),
                         z = cz + 0.6 * (c.z - 40 - cz);
            GLdouble wx, wy, wz;
            ASSERT_TRUE(gluProject(x, y, z, model, projection, viewport, &wx, &wy, &wz));
            ASSERT_TRUE(wx > 0 && wx < TestFrameWidth && wy > 0 && wy < TestFrameHeight)
                << "spot off screen at " << wx << ", " << wy;
            const uint32_t pixel = TestFramePixel(frame, static_cast<int>(wx),
                                                  TestFrameHeight - 1 - static_cast<int>(wy));
            EXPECT_EQ(pixel >> 8, CornerColour[static_cast<int>(c.s)][static_cast<int>(c.t)] >> 8)
                << "corner (" << c.x << ", " << c.y << ", " << c.z << ") picture corner (" << c.s
                << ", " << c.t << ")";
        }
    }
}

TEST_F(SkyboxTest, FarFaceStandsOneHundredAndSixtyUnitsAway) {
    // Looking straight ahead the far face fills the middle of the view; its
    // right edge (x = 120 at z = -160 in eye space) is where the picture's
    // lower left corner gives way to the right face's lower right corner.
    DrawSkybox();
    const TestFrame frame = ReadTestFrame();
    const double f = 1.0 / std::tan(50.0 * 3.14159265358979323846 / 180.0);
    const double edgeX = 512.0 * (1.0 + f * 0.75 * 120.0 / 160.0);
    const int row = static_cast<int>(384.0 * (1.0 - f * -60.0 / 160.0)); // from the top
    int change = -1;
    for (int x = 512; x + 1 < TestFrameWidth; ++x) {
        if (TestFramePixel(frame, x, row) >> 8 != CornerColour[0][0] >> 8) {
            change = x;
            break;
        }
    }
    EXPECT_NEAR(change, edgeX, 1.5);
    EXPECT_EQ(TestFramePixel(frame, change + 2, row) >> 8, CornerColour[1][0] >> 8);
}

TEST_F(SkyboxTest, CoversTheWholeViewOpaqueUnlitAndWithoutDepthTestWhateverIsOn) {
    struct Case {
        const char* state;
        bool blend, lighting, depthTest, texturing;
    };
    const Case cases[] = {
        {"start-up state", true, false, false, true},
        {"nothing on", false, false, false, false},
        {"blending, lighting and depth test on", true, true, true, true},
        {"depth test over a near depth buffer", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClearDepth(0.0); // nothing would pass a depth test
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
        glDepthMask(GL_FALSE);
        c.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        c.lighting ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
        c.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        c.texturing ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
        glColor4f(0.3f, 0.2f, 0.1f, 0.25f);
        DrawSkybox();
        const TestFrame frame = ReadTestFrame();
        // Every pixel is one of the picture's four colours, unblended and
        // unlit: nothing of the grey ground shows through.
        int other = 0;
        for (int y = 0; y < frame.height; y += 3)
            for (int x = 0; x < frame.width; x += 3) {
                const uint32_t p = TestFramePixel(frame, x, y) >> 8;
                bool corner = false;
                for (const auto& column : CornerColour)
                    for (uint32_t colour : column)
                        corner = corner || p == colour >> 8;
                other += !corner;
            }
        EXPECT_EQ(other, 0);
        // The enable flags come back as they were.
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blend);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, c.lighting);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, c.depthTest);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, c.texturing);
        // The colour stays opaque white and the picture stays bound.
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4), (std::vector<GLfloat>{1, 1, 1, 1}));
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), StarfieldTexture);
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(SkyboxTest, KeepsTheCallersMatrixAndRepeatsTheTextureBoundOnEntry) {
    GLuint before = 0;
    glGenTextures(1, &before);
    glBindTexture(GL_TEXTURE_2D, before);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    const GLfloat caller[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    glLoadMatrixf(caller);
    GLint depthBefore = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);

    DrawSkybox();

    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(std::memcmp(m, caller, sizeof m), 0);
    GLint depth = 0, attributes = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attributes);
    EXPECT_EQ(depth, depthBefore);
    EXPECT_EQ(attributes, 0);
    // The repeat went to the texture that was bound before the call ...
    GLint s = 0, t = 0;
    glBindTexture(GL_TEXTURE_2D, before);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
    EXPECT_EQ(s, GL_REPEAT);
    EXPECT_EQ(t, GL_REPEAT);
    // ... and the starfield keeps the modes it was made with.
    glBindTexture(GL_TEXTURE_2D, StarfieldTexture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
    EXPECT_EQ(s, GL_CLAMP);
    EXPECT_EQ(t, GL_CLAMP);
    glDeleteTextures(1, &before);
    glLoadIdentity();
}

// A wide floor seen at a slant through the picture, near and far, so that
// every mipmap level comes into play, and a wall with a patch magnified.
TestFrame DrawFloor(GLuint texture) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-60, -5, -2);
    glTexCoord2f(8, 0);
    glVertex3f(60, -5, -2);
    glTexCoord2f(8, 8);
    glVertex3f(60, -5, -400);
    glTexCoord2f(0, 8);
    glVertex3f(-60, -5, -400);
    // and a wall above it showing a small patch of the picture magnified.
    glTexCoord2f(0.4f, 0.4f);
    glVertex3f(-10, 0, -10);
    glTexCoord2f(0.5f, 0.4f);
    glVertex3f(10, 0, -10);
    glTexCoord2f(0.5f, 0.5f);
    glVertex3f(10, 10, -10);
    glTexCoord2f(0.4f, 0.5f);
    glVertex3f(-10, 10, -10);
    glEnd();
    return ReadTestFrame();
}

// The whole picture flat on the screen: magnified one and a half times, so
// every texel of the full-size level shows, and halved, quartered and so on
// down to a few pixels, so every smaller level shows whole as well.
TestFrame DrawPictureAtScales(GLuint texture) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, TestFrameWidth, 0, TestFrameHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1, 1, 1, 1);
    auto square = [](float x, float y, float side) {
        glTexCoord2f(0, 0);
        glVertex2f(x, y);
        glTexCoord2f(1, 0);
        glVertex2f(x + side, y);
        glTexCoord2f(1, 1);
        glVertex2f(x + side, y + side);
        glTexCoord2f(0, 1);
        glVertex2f(x, y + side);
    };
    glBegin(GL_QUADS);
    square(0, 0, 768);
    float y = 0;
    for (float side = 256; side >= 1; side /= 2) {
        square(768, y, side);
        y += side;
    }
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return ReadTestFrame();
}

TEST_F(SkyboxTest, RealStarfieldIsUnpackedToTheSameTexelsWithItsSettings) {
    // The sky samples its picture over the whole screen every frame: a
    // compressed starfield is stored again as plain texels the first time it
    // is drawn. Nothing that shows may change.
    const GLuint packed = CreateTextureFromMemory(StarfieldPicture, StarfieldPictureSize);
    const GLuint sky = CreateTextureFromMemory(StarfieldPicture, StarfieldPictureSize);
    ASSERT_NE(packed, 0u);
    ASSERT_NE(sky, 0u);
    const TestFrame before = DrawFloor(packed), beforeFlat = DrawPictureAtScales(packed);
    glDeleteTextures(1, &StarfieldTexture);
    StarfieldTexture = sky;
    // (Drawn twice from texture name 0, so that the sky's repeat lands there
    // and not on the starfield left bound by the first call.)
    for (int k = 0; k < 2; ++k) {
        glBindTexture(GL_TEXTURE_2D, 0);
        DrawSkybox();
    }
    const TestFrame after = DrawFloor(sky), afterFlat = DrawPictureAtScales(sky);
    // and the sky itself: the cube drawn with the packed picture and with the
    // one the sky stored plain. (Both drawn here in one corner order: a quad
    // split along its other diagonal may round a pixel differently.)
    const auto drawCube = [](GLuint picture) {
        SetDemoProjection();
        glClear(GL_COLOR_BUFFER_BIT);
        glTranslatef(0, 0, -40);
        glColor4f(1, 1, 1, 1);
        glBindTexture(GL_TEXTURE_2D, picture);
        glBegin(GL_QUADS);
        for (const auto& face : Faces)
            for (const Corner& c : face) {
                glTexCoord2f(c.s, c.t);
                glVertex3f(c.x, c.y, c.z);
            }
        glEnd();
        glLoadIdentity();
        return ReadTestFrame();
    };
    const TestFrame packedSky = drawCube(packed);
    ASSERT_EQ(StarfieldTexture, sky);
    EXPECT_TRUE(packedSky.rgba == drawCube(sky).rgba) << "the sky looks different";
    EXPECT_TRUE(beforeFlat.rgba == afterFlat.rgba) << "the picture at its scales looks different";
    ASSERT_EQ(before.rgba.size(), after.rgba.size());
    int differ = 0, most = 0;
    for (size_t i = 0; i < before.rgba.size(); ++i) {
        const int d = std::abs(before.rgba[i] - after.rgba[i]);
        differ += d != 0;
        most = std::max(most, d);
    }
    EXPECT_EQ(differ, 0) << "the floor looks different through the unpacked picture, by up to "
                         << most;

    auto levelOf = [](GLuint texture, int level, GLenum what) {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
        return value;
    };
    auto parameterOf = [](GLuint texture, GLenum what) {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexParameteriv(GL_TEXTURE_2D, what, &value);
        return value;
    };
    EXPECT_FALSE(levelOf(sky, 0, GL_TEXTURE_COMPRESSED));
    for (int level = 0; level < 12; ++level) {
        EXPECT_EQ(levelOf(sky, level, GL_TEXTURE_WIDTH), levelOf(packed, level, GL_TEXTURE_WIDTH))
            << level;
        EXPECT_EQ(levelOf(sky, level, GL_TEXTURE_HEIGHT), levelOf(packed, level, GL_TEXTURE_HEIGHT))
            << level;
    }
    for (GLenum what :
         {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T})
        EXPECT_EQ(parameterOf(sky, what), parameterOf(packed, what)) << std::hex << what;
    glDeleteTextures(1, &packed);
}

TEST_F(SkyboxTest, StarfieldFirstMetInFeedbackIsStoredPlainOnTheFirstRenderedFrame) {
    // A frame that is not rendered cannot decode the picture: the sky is
    // drawn compressed then and tries again on the next frame, once.
    const GLuint corners = StarfieldTexture;
    StarfieldTexture = CreateTextureFromMemory(StarfieldPicture, StarfieldPictureSize);
    glDeleteTextures(1, &corners);
    ASSERT_NE(StarfieldTexture, 0u);
    auto compressed = [] {
        GLint value = GL_FALSE;
        glBindTexture(GL_TEXTURE_2D, StarfieldTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &value);
        return value == GL_TRUE;
    };
    ASSERT_TRUE(compressed());
    std::vector<GLfloat> feedback(1 << 12);
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    DrawSkybox();
    glRenderMode(GL_RENDER);
    EXPECT_TRUE(compressed()) << "stored from a frame that was not rendered";
    DrawSkybox();
    EXPECT_FALSE(compressed()) << "not stored on the first rendered frame";
}

// What a frame of sky leaves behind that later drawing could see.
struct SkyAfterState {
    GLint bound, matrixMode, modelviewDepth, attribDepth, env;
    GLfloat colour[4], coords[4], projection[16];
    GLboolean blend, depthTest, texturing, fog, lighting;
    bool operator==(const SkyAfterState& o) const {
        return bound == o.bound && matrixMode == o.matrixMode &&
               modelviewDepth == o.modelviewDepth && attribDepth == o.attribDepth && env == o.env &&
               std::memcmp(colour, o.colour, sizeof colour) == 0 &&
               std::memcmp(coords, o.coords, sizeof coords) == 0 &&
               std::memcmp(projection, o.projection, sizeof projection) == 0 && blend == o.blend &&
               depthTest == o.depthTest && texturing == o.texturing && fog == o.fog &&
               lighting == o.lighting;
    }
};
SkyAfterState ReadSkyAfterState() {
    SkyAfterState s = {};
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.bound);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.attribDepth);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.env);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, s.coords);
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    s.blend = glIsEnabled(GL_BLEND);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.texturing = glIsEnabled(GL_TEXTURE_2D);
    s.fog = glIsEnabled(GL_FOG);
    s.lighting = glIsEnabled(GL_LIGHTING);
    return s;
}

// The frame the sky gives over a cleared, scribbled-on ground (a grey clear
// and a red square): a kept sky must paint over it as the sky does.
TestFrame DrawSkyOverGround() {
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 0, 0, 1);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    glPopAttrib();
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexCoord2f(0.3f, 0.7f); // the sky's last corner must replace these
    DrawSkybox();
    return ReadTestFrame();
}

TEST_F(SkyboxTest, TheSkyKeptAfterItsFirstFrameIsTheSkyDrawnToThePixel) {
    // The real picture with its own filtering, so that a copy taken or drawn
    // back a texel off shows; each state drawn once afresh, then again from
    // the kept sky, and then the sky is drawn in the next state, which must
    // take a new copy rather than show the old one.
    glDeleteTextures(1, &StarfieldTexture);
    StarfieldTexture = CreateTextureFromMemory(StarfieldPicture, StarfieldPictureSize);
    ASSERT_NE(StarfieldTexture, 0u);
    struct State {
        const char* name;
        void (*set)();
    };
    const State states[] = {
        {"start-up state", [] {}},
        {"a wider view",
         [] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             gluPerspective(120.0, 1.3333333333333333, 1.0, 1000.0);
             glMatrixMode(GL_MODELVIEW);
         }},
        {"grey fog",
         [] {
             const GLfloat grey[4] = {0.5f, 0.4f, 0.3f, 1.0f};
             glFogfv(GL_FOG_COLOR, grey);
             glFogf(GL_FOG_DENSITY, 0.004f);
             glFogi(GL_FOG_MODE, GL_EXP);
             glEnable(GL_FOG);
         }},
        {"denser fog", [] { glFogf(GL_FOG_DENSITY, 0.008f); }},
        {"no fog, a smaller viewport",
         [] {
             glDisable(GL_FOG);
             glViewport(100, 50, 600, 500);
         }},
        {"the full viewport, a shifted texture matrix",
         [] {
             glViewport(0, 0, TestFrameWidth, TestFrameHeight);
             glMatrixMode(GL_TEXTURE);
             glTranslatef(0.25f, 0.0f, 0.0f);
             glMatrixMode(GL_MODELVIEW);
         }},
        {"the picture sampled nearest",
         [] {
             glMatrixMode(GL_TEXTURE);
             glLoadIdentity();
             glMatrixMode(GL_MODELVIEW);
             glBindTexture(GL_TEXTURE_2D, StarfieldTexture);
             glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
         }},
    };
    auto freshSky = [] {
        ForgetKeptSky();
        return DrawSkyOverGround();
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        state.set();
        // Drawn from the kept sky of the state before: the copy must not show.
        const TestFrame carried = DrawSkyOverGround();
        const SkyAfterState carriedState = ReadSkyAfterState();
        const TestFrame drawn = freshSky();
        const SkyAfterState drawnState = ReadSkyAfterState();
        const TestFrame kept = DrawSkyOverGround();
        EXPECT_TRUE(kept.rgba == drawn.rgba) << "the kept sky differs";
        EXPECT_TRUE(carried.rgba == drawn.rgba) << "the sky of the state before showed";
        EXPECT_TRUE(ReadSkyAfterState() == drawnState) << "the kept sky leaves another state";
        EXPECT_TRUE(carriedState == drawnState);
    }
    glBindTexture(GL_TEXTURE_2D, StarfieldTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(SkyboxTest, TheSkyIsKeptOnlyWhereItPaysAndIsAlwaysTheSamePicture) {
    // The corner picture's texels changed in place: a kept sky still shows
    // the old ones, which proves it is drawn from the copy; letting it go,
    // or a graphics card (no copies), draws afresh.
    auto recolour = [](unsigned char red) {
        glBindTexture(GL_TEXTURE_2D, StarfieldTexture);
        const unsigned char texels[16] = {red, 0, 0, 255, red, 0, 0, 255,
                                          red, 0, 0, 255, red, 0, 0, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    };
    auto middle = [] { return TestFramePixel(DrawSkyOverGround(), 512, 384) >> 24; };
    recolour(100);
    ForgetKeptSky();
    EXPECT_EQ(middle(), 100u);
    recolour(200);
    EXPECT_EQ(middle(), 100u) << "not drawn from the kept sky";
    ForgetKeptSky();
    EXPECT_EQ(middle(), 200u);
    recolour(50);
    UsePlainCopies(false);
    EXPECT_EQ(middle(), 50u) << "kept where copies do not pay";
    UsePlainCopies(true);
    ForgetKeptSky();
}

TEST_F(SkyboxTest, InFeedbackTheFacesComeAndNotAKeptSky) {
    glBindTexture(GL_TEXTURE_2D, 0);
    DrawSkybox(); // kept here
    std::vector<GLfloat> feedback(1 << 12);
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    DrawSkybox();
    const int values = glRenderMode(GL_RENDER);
    // The faces in view come out as polygons of their own; the kept sky
    // would be one polygon over the whole view.
    int polygons = 0;
    for (int i = 0; i < values;) {
        if (feedback[i] != GL_POLYGON_TOKEN) break;
        ++polygons;
        i += 2 + 3 * static_cast<int>(feedback[i + 1]);
    }
    EXPECT_GE(polygons, 5);
    ForgetKeptSky();
}

TEST_F(SkyboxTest, RealStarfieldPictureForReview) {
    // The real picture, as the opening shows it behind the dots.
    glDeleteTextures(1, &StarfieldTexture);
    StarfieldTexture = CreateTextureFromMemory(StarfieldPicture, StarfieldPictureSize);
    ASSERT_NE(StarfieldTexture, 0u);
    SetStartupRenderStateAndClear();
    DrawSkybox();
    const TestFrame frame = ReadTestFrame();
    // Mostly black sky with scattered light stars, and no clear colour left.
    int stars = 0, ground = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t p = TestFramePixel(frame, x, y);
            const int r = p >> 24, g = (p >> 16) & 0xFF, b = (p >> 8) & 0xFF;
            stars += r + g + b > 300;
            ground += r + g + b < 60;
        }
    EXPECT_GT(stars, 500);
    EXPECT_GT(ground, frame.width * frame.height * 8 / 10);
    EXPECT_TRUE(WriteTestFramePng(frame, TestOutputPath("skybox_starfield.png")));
}

} // namespace
