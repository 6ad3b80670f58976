// The winding tunnel in a real OpenGL context: the path it computes call by
// call, the quads it sends (through feedback, in an orthographic view where
// window coordinates turn straight back into eye coordinates), the render
// state it leaves, and what it looks like: the fog it fades into and the
// panels it repeats along its length.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "assets/textures.h"
#include "draw/plain_texture.h"
#include "scenes/aerial_zoom.h"
#include "scenes/smoke_puffs.h"
#include "scenes/tunnel.h"
#include "tests/scenes/scene_test_support.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/tile_feedback.h"

namespace {

// True when every expected corner is one of the quad's (position within
// 1e-3, texture coordinate within 1e-6) and the quad has no others.
bool QuadHasCorners(const FeedbackTile& quad, const std::vector<EyeSpaceCorner>& expected) {
    for (const FeedbackVertex& v : quad.corner) {
        const EyeSpaceCorner c = EyeCorner(v);
        bool found = false;
        for (const EyeSpaceCorner& e : expected)
            found = found || (std::fabs(c.x - e.x) < 1e-3 && std::fabs(c.y - e.y) < 1e-3 &&
                              std::fabs(c.z - e.z) < 1e-3 && std::fabs(c.s - e.s) < 1e-6 &&
                              std::fabs(c.t - e.t) < 1e-6);
        if (!found) return false;
    }
    for (const EyeSpaceCorner& e : expected) {
        bool used = false;
        for (const FeedbackVertex& v : quad.corner) {
            const EyeSpaceCorner c = EyeCorner(v);
            used = used || (std::fabs(c.x - e.x) < 1e-3 && std::fabs(c.y - e.y) < 1e-3 &&
                            std::fabs(c.z - e.z) < 1e-3);
        }
        if (!used) return false;
    }
    return true;
}

// The curve as it is meant to be, in double: the bends swing the far part and
// cancel at the mouth; the nearer 32 points hang from a circle of radius 3.
struct PathPoint {
    double x, y, z;
};
PathPoint ReferencePoint(int j, double p) {
    const double a = 12 * 0.19634938;
    const double h = j < 32 ? 3 : 2;
    const double u = 2 * j + p;
    return {h * std::cos(a) + 2 * std::sin(u / 29) + std::cos(u / 13) - 2 * std::sin(p / 29) -
                std::cos(p / 13),
            h * std::sin(a) + 2 * std::cos(u / 33) + std::sin(u / 17) - 2 * std::cos(p / 33) -
                std::sin(p / 17),
            32.0 - j};
}

// The step that moves the eye to the tunnel's mouth.
constexpr double MouthX = -0.9, MouthY = -4.0, MouthZ = 0.2;

// The render state the frame loop sets before the first frame, then what
// the show has in force when it calls the tunnel: the text lines of the
// frame before have turned blending off and depth writes on, the depth test
// was never switched on.
void SetShowState() {
    SetShowRenderState();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_FOG);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

class TunnelTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        savedBuffer = TubeVertexBuffer;
        saved = {RoadTexture, WallLightTexture, RoadEdgeTexture, GlowTexture};
        buffer.assign(TubeVertexCount * 3, 0.0f);
        TubeVertexBuffer = buffer.data();
        TunnelPhase = 0.0f;
        TunnelScroll = 0.0f;
        GlowIndex = 52;
        // Distinct names, so the binding left behind tells which panel it was.
        RoadTexture = 701;
        WallLightTexture = 702;
        RoadEdgeTexture = 703;
        GlowTexture = 704;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_FOG);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override {
        TubeVertexBuffer = savedBuffer;
        RoadTexture = saved[0];
        WallLightTexture = saved[1];
        RoadEdgeTexture = saved[2];
        GlowTexture = saved[3];
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }

    const float* Point(int j) const { return buffer.data() + 3 * j; }

    std::vector<float> buffer;
    float* savedBuffer = nullptr;
    std::vector<TextureId> saved;
};

TEST_F(TunnelTest, PathFollowsTheCurveAndItsMouthStaysPutWhateverThePhase) {
    const double a = 12 * 0.19634938;
    for (int call = 1; call <= 300; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call);
        DrawTunnel(0);
        ASSERT_EQ(TunnelPhase, static_cast<float>(call));
        // The mouth: (3 cos a, 3 sin a, 32), about (-2.12, 2.12), every call.
        EXPECT_NEAR(Point(0)[0], 3 * std::cos(a), 2e-6);
        EXPECT_NEAR(Point(0)[1], 3 * std::sin(a), 2e-6);
        EXPECT_EQ(Point(0)[2], 32.0f);
        for (int j = 0; j < TunnelPointCount; ++j) {
            const PathPoint r = ReferencePoint(j, call);
            ASSERT_NEAR(Point(j)[0], r.x, 2e-6) << "point " << j;
            ASSERT_NEAR(Point(j)[1], r.y, 2e-6) << "point " << j;
            ASSERT_EQ(Point(j)[2], static_cast<float>(32 - j)) << "point " << j;
        }
    }
}

TEST_F(TunnelTest, PathStepsSidewaysWhereTheRadiusDrops) {
    // Between points 31 and 32 the circle shrinks from 3 to 2: on top of the
    // curve's own small bend there the tunnel moves by about (0.71, -0.71).
    for (float phase : {0.0f, 40.0f, 117.0f}) {
        SCOPED_TRACE(testing::Message() << "phase " << phase);
        TunnelPhase = phase;
        DrawTunnel(0);
        const PathPoint a = ReferencePoint(30, phase + 1), b = ReferencePoint(31, phase + 1);
        // The bend between two neighbours, taken from 30 to 31 (same radius).
        const double bendX = b.x - a.x, bendY = b.y - a.y;
        EXPECT_NEAR(Point(32)[0] - Point(31)[0] - bendX, 0.7071, 0.05);
        EXPECT_NEAR(Point(32)[1] - Point(31)[1] - bendY, -0.7071, 0.05);
    }
}

TEST_F(TunnelTest, ScrollRunsASixCallCycleStartingAtOne) {
    // From 0 the first call goes to -0.2 and resets to 1.0; in float the fifth
    // step leaves a tiny positive remainder, so each cycle pauses one call.
    const double expected[] = {1.0, 0.8, 0.6, 0.4, 0.2, 0.0, 1.0, 0.8, 0.6, 0.4, 0.2, 0.0, 1.0};
    SetEyeBoxProjection();
    for (int call = 1; call <= 13; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call);
        bool whole = false;
        auto quads = CaptureTiles([] { DrawTunnel(0); }, &whole);
        ASSERT_TRUE(whole);
        ASSERT_EQ(quads.size(), 208u);
        const float q = TunnelScroll;
        if (expected[call - 1] == 0.0) {
            EXPECT_GT(q, 0.0f);
            EXPECT_LT(q, 1e-6f);
        } else {
            EXPECT_NEAR(q, expected[call - 1], 1e-6);
        }
        // Every panel starts q into its picture at the near edge and ends q
        // into the next repeat at the far edge.
        for (const FeedbackTile& quad : quads)
            for (const FeedbackVertex& v : quad.corner)
                ASSERT_TRUE(v.t == -q || v.t == 1.0f - q) << "t " << v.t << " q " << q;
    }
}

TEST_F(TunnelTest, SegmentsGoFarToNearEachWithWallsCeilingAndFloor) {
    SetEyeBoxProjection();
    // Into the default black fog the vertex colours carry the fog; into any
    // other colour OpenGL fogs them, and they are the segment's grey alone.
    const GLfloat black[4] = {0, 0, 0, 1}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
    for (const GLfloat* fogColour : {black, grey}) {
        glFogfv(GL_FOG_COLOR, fogColour);
        const bool fogInColours = fogColour == black;
        for (int call = 1; call <= 3; ++call) {
            SCOPED_TRACE(testing::Message()
                         << "call " << call << " fog in colours " << fogInColours);
            bool whole = false;
            auto quads = CaptureTiles([] { DrawTunnel(0); }, &whole);
            ASSERT_TRUE(whole);
            ASSERT_EQ(quads.size(), 52u * 4);
            const double q = TunnelScroll;
            for (int i = 0; i < 208; ++i) {
                const int j = 51 - i / 4;
                const float* n = Point(j);
                const float* f = Point(j + 1);
                // (dx, dy) of the panel's two sides off the path point.
                const double sides[4][4] = {{0, 0, 0, 4}, {6, 0, 6, 4}, {0, 4, 6, 4}, {0, 0, 6, 0}};
                const double* d = sides[i % 4];
                auto at = [&](const float* p, double dx, double dy, double s, double t) {
                    return EyeSpaceCorner{p[0] + dx + MouthX, p[1] + dy + MouthY,
                                          p[2] - 32.0 + MouthZ, s, t};
                };
                const std::vector<EyeSpaceCorner> expected = {
                    at(n, d[0], d[1], 1, -q), at(n, d[2], d[3], 0, -q), at(f, d[2], d[3], 0, 1 - q),
                    at(f, d[0], d[1], 1, 1 - q)};
                ASSERT_TRUE(QuadHasCorners(quads[i], expected))
                    << "segment " << j << " panel " << i % 4;
                // Darker with distance: 53 - j steps of 0.019, just over 1 at
                // the mouth; then fogged by exp(-0.09 d) of the eye distance.
                const float segmentGrey = std::min(static_cast<float>((53 - j) * 0.019), 1.0f);
                auto factor = [](const float* p) {
                    return std::exp(-0.09 * std::fabs(p[2] - 32.0 + MouthZ));
                };
                for (int c = 0; c < 6; ++c) {
                    const FeedbackVertex& v = quads[i].corner[c];
                    // Each corner sits on the near or the far path point.
                    const double z = EyeCorner(v).z;
                    const bool onNear = std::fabs(z - (n[2] - 32.0 + MouthZ)) <
                                        std::fabs(z - (f[2] - 32.0 + MouthZ));
                    const double want =
                        fogInColours ? segmentGrey * factor(onNear ? n : f) : segmentGrey;
                    ASSERT_NEAR(v.r, want, 2e-6) << "segment " << j << " corner " << c;
                    ASSERT_NEAR(v.g, want, 2e-6);
                    ASSERT_NEAR(v.b, want, 2e-6);
                    ASSERT_EQ(v.a, 1.0f);
                }
            }
        }
    }
    glFogfv(GL_FOG_COLOR, black);
}

TEST_F(TunnelTest, NothingPastPoint52IsReadOrWritten) {
    // The rest of the buffer holds NaN sentinels: a vertex taken from there
    // would come back as NaN or be clipped away.
    const float sentinel = std::numeric_limits<float>::quiet_NaN();
    for (int i = TunnelPointCount * 3; i < TubeVertexCount * 3; ++i)
        buffer[i] = sentinel;
    std::vector<float> before(buffer.begin() + TunnelPointCount * 3, buffer.end());
    SetEyeBoxProjection();
    for (int call = 1; call <= 70; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call);
        bool whole = false;
        auto quads = CaptureTiles([&] { DrawTunnel(call > 10 ? 1 : 0); }, &whole);
        ASSERT_TRUE(whole);
        ASSERT_EQ(quads.size(), call > 10 ? 209u : 208u);
        for (const FeedbackTile& quad : quads)
            for (const FeedbackVertex& v : quad.corner)
                ASSERT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
        ASSERT_EQ(std::memcmp(before.data(), buffer.data() + TunnelPointCount * 3,
                              before.size() * sizeof(float)),
                  0);
    }
}

TEST_F(TunnelTest, GlowComesOnePointNearerPerCallAndSettlesAtPoint2) {
    SetEyeBoxProjection();
    struct Step {
        int withGlow, calls, firstIndex, lastIndex;
    };
    // Without the glow the index stays 52; with it 51, 50, ... 2, then 2.
    const Step steps[] = {{0, 20, 52, 52}, {1, 50, 51, 2}, {1, 6, 2, 2}, {0, 3, 2, 2}};
    for (const Step& step : steps) {
        for (int call = 0; call < step.calls; ++call) {
            const int expectedIndex = std::max(step.firstIndex - call, step.lastIndex);
            SCOPED_TRACE(testing::Message()
                         << "glow " << step.withGlow << " index " << expectedIndex);
            bool whole = false;
            auto quads = CaptureTiles([&] { DrawTunnel(step.withGlow); }, &whole);
            ASSERT_TRUE(whole);
            ASSERT_EQ(GlowIndex, expectedIndex);
            ASSERT_EQ(quads.size(), step.withGlow ? 209u : 208u);
            if (!step.withGlow) continue;
            // Last, across the cross-section at its point, unfogged full white.
            const float* k = Point(GlowIndex);
            auto at = [&](double dx, double dy, double s, double t) {
                return EyeSpaceCorner{k[0] + dx + MouthX, k[1] + dy + MouthY, k[2] - 32.0 + MouthZ,
                                      s, t};
            };
            EXPECT_TRUE(QuadHasCorners(
                quads.back(), {at(0, 0, 0, 0), at(6, 0, 0, 1), at(6, 4, 1, 1), at(0, 4, 1, 0)}));
            for (const FeedbackVertex& v : quads.back().corner)
                EXPECT_TRUE(v.r == 1 && v.g == 1 && v.b == 1 && v.a == 1);
        }
    }
}

TEST_F(TunnelTest, LeavesFogOffTheNearestGreyTheRoadAndTheMouthTranslation) {
    for (int withGlow : {0, 1}) {
        for (bool blend : {false, true}) {
            for (bool depthTest : {false, true}) {
                for (bool fog : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "glow " << withGlow << " blend " << blend << " depth test "
                                 << depthTest << " fog " << fog);
                    blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
                    depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
                    fog ? glEnable(GL_FOG) : glDisable(GL_FOG);
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                    glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
                    glFogf(GL_FOG_DENSITY, 0.5f);
                    glLoadIdentity();
                    DrawTunnel(withGlow);

                    EXPECT_FALSE(glIsEnabled(GL_FOG));
                    EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, blend);
                    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, depthTest);
                    GLint source = 0, destination = 0, texture = 0;
                    glGetIntegerv(GL_BLEND_SRC, &source);
                    glGetIntegerv(GL_BLEND_DST, &destination);
                    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
                    EXPECT_EQ(source, GL_SRC_ALPHA);
                    EXPECT_EQ(destination, GL_ONE);
                    EXPECT_EQ(texture, 701) << "the road";
                    GLfloat density = 0, start = 0, end = 0, colour[4];
                    glGetFloatv(GL_FOG_DENSITY, &density);
                    glGetFloatv(GL_FOG_START, &start);
                    glGetFloatv(GL_FOG_END, &end);
                    glGetFloatv(GL_CURRENT_COLOR, colour);
                    EXPECT_EQ(density, 0.09f);
                    EXPECT_EQ(start, 5.0f);
                    EXPECT_EQ(end, -100.0f);
                    const float nearest = static_cast<float>(53 * 0.019);
                    EXPECT_EQ(colour[0], nearest);
                    EXPECT_EQ(colour[1], nearest);
                    EXPECT_EQ(colour[2], nearest);
                    EXPECT_EQ(colour[3], 1.0f);
                    GLfloat m[16];
                    glGetFloatv(GL_MODELVIEW_MATRIX, m);
                    const GLfloat translation[16] = {1, 0, 0, 0, 0,     1,  0,    0,
                                                     0, 0, 1, 0, -0.9f, -4, 0.2f, 1};
                    for (int i = 0; i < 16; ++i)
                        EXPECT_EQ(m[i], translation[i]) << "element " << i;
                    GLint depth = 0;
                    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
                    EXPECT_EQ(depth, 0);
                }
            }
        }
    }
}

// Pictures through the show's projection.
class TunnelPictureTest : public TunnelTest {
  protected:
    void SetUp() override {
        TunnelTest::SetUp();
        SetShowState();
    }
    void TearDown() override {
        SetDemoProjection();
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        TunnelTest::TearDown();
    }
    // Where an eye-space point lands on the screen, pixels from the top left.
    static void ScreenOf(double x, double y, double z, int* px, int* py) {
        GLdouble model[16], projection[16], wx, wy, wz;
        GLint viewport[4];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int i = 0; i < 16; ++i)
            model[i] = i % 5 == 0 ? 1 : 0;
        gluProject(x, y, z, model, projection, viewport, &wx, &wy, &wz);
        *px = static_cast<int>(wx);
        *py = TestFrameHeight - 1 - static_cast<int>(wy);
    }
};

TEST_F(TunnelPictureTest, EachPanelShowsItsPicture) {
    RoadEdgeTexture = MakeSolidTexture(255, 0, 0);
    WallLightTexture = MakeSolidTexture(0, 255, 0);
    RoadTexture = MakeSolidTexture(0, 0, 255);
    DrawTunnel(0);
    const TestFrame frame = ReadTestFrame();
    struct Probe {
        int x, y;
        uint32_t channelMask;
        const char* panel;
    };
    // Near the mouth the box fills the screen: walls left and right, the
    // ceiling above and the road below the middle.
    const Probe probes[] = {{20, 384, 0xFF000000u, "left wall"},
                            {1003, 384, 0xFF000000u, "right wall"},
                            {512, 40, 0x00FF0000u, "ceiling"},
                            {512, 740, 0x0000FF00u, "floor"}};
    for (const Probe& p : probes) {
        const uint32_t pixel = TestFramePixel(frame, p.x, p.y) & 0xFFFFFF00u;
        EXPECT_NE(pixel & p.channelMask, 0u) << p.panel;
        EXPECT_EQ(pixel & ~p.channelMask, 0u) << p.panel << std::hex << " " << pixel;
    }
    GLuint names[3] = {RoadEdgeTexture, WallLightTexture, RoadTexture};
    glDeleteTextures(3, names);
}

TEST_F(TunnelPictureTest, FarEndFadesIntoBlackFog) {
    // White panels: each pixel is the segment's grey times the fog factor
    // exp(-0.09 d) of its eye distance d. Drawn twice, once into the default
    // black fog and once into a white one (the colour is the caller's), the
    // difference gives the fog factor itself; the depth buffer (written in
    // drawing order, the last segment wins) gives d.
    RoadEdgeTexture = WallLightTexture = RoadTexture = MakeSolidTexture(255, 255, 255);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    const GLfloat white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    std::vector<TestFrame> frames;
    for (const GLfloat* colour : {black, white}) {
        TunnelPhase = 0;
        TunnelScroll = 0;
        glFogfv(GL_FOG_COLOR, colour);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawTunnel(0);
        frames.push_back(ReadTestFrame());
    }
    std::vector<GLfloat> depth(TestFrameWidth * TestFrameHeight);
    glReadPixels(0, 0, TestFrameWidth, TestFrameHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glFogfv(GL_FOG_COLOR, black);

    int checked = 0, farBlack = 0, farPixels = 0;
    double worst = 0;
    for (int y = 0; y < TestFrameHeight; ++y) {
        for (int x = 0; x < TestFrameWidth; ++x) {
            const double zw = depth[(TestFrameHeight - 1 - y) * TestFrameWidth + x];
            if (zw >= 1.0) continue;                         // nothing drawn here
            const double d = 1000.0 / (1000.0 - zw * 999.0); // eye depth, near 1, far 1000
            const int darkGreen = (TestFramePixel(frames[0], x, y) >> 16) & 0xFF;
            const int lightGreen = (TestFramePixel(frames[1], x, y) >> 16) & 0xFF;
            const double fog = 1.0 - (lightGreen - darkGreen) / 255.0;
            worst = std::max(worst, std::fabs(fog - std::exp(-0.09 * d)));
            ++checked;
            if (d > 35) {
                ++farPixels;
                farBlack += darkGreen <= 10;
            }
        }
    }
    EXPECT_GT(checked, 500000);
    EXPECT_LT(worst, 0.02) << "fog factor off exp(-0.09 d)";
    // The far end: beyond 35 units the tunnel has all but vanished.
    EXPECT_GT(farPixels, 20);
    EXPECT_EQ(farBlack, farPixels);
    GLuint name = RoadTexture;
    glDeleteTextures(1, &name);
}

// The real panels, as the show creates them.
class RealTunnelTest : public TunnelPictureTest {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        CreateSceneTextures();
        LoadGlyphTextures();
    }
    void SetUp() override {
        TunnelPictureTest::SetUp();
        RoadTexture = saved[0];
        WallLightTexture = saved[1];
        RoadEdgeTexture = saved[2];
        GlowTexture = saved[3];
        ASSERT_NE(RoadTexture, 0u);
        ASSERT_NE(GlowTexture, 0u);
    }
};

TEST_F(RealTunnelTest, PanelsRepeatAlongTheTunnelWithoutSeams) {
    // The panels' far edges sit at t = 1 - q and the next segment's near
    // edges at t = -q, one whole repeat apart: seamless as long as the
    // pictures repeat and their top rows continue into their bottom rows.
    const TextureId panels[3] = {RoadTexture, WallLightTexture, RoadEdgeTexture};
    for (TextureId panel : panels) {
        SCOPED_TRACE(testing::Message() << "texture " << panel);
        glBindTexture(GL_TEXTURE_2D, panel);
        GLint wrapS = 0, wrapT = 0, w = 0, h = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        EXPECT_EQ(wrapS, GL_REPEAT);
        EXPECT_EQ(wrapT, GL_REPEAT);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        ASSERT_GT(w, 16);
        ASSERT_GT(h, 16);
        std::vector<unsigned char> texels(static_cast<size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // Mean difference between two rows, over the colour channels.
        auto rowDifference = [&](int a, int b) {
            double sum = 0;
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(texels[(a * w + x) * 4 + c] - texels[(b * w + x) * 4 + c]);
            return sum / (w * 3);
        };
        // Across the wrap the picture changes no more than between two
        // neighbouring rows anywhere in its middle, and much less than
        // between unrelated rows.
        double neighbours = 0;
        for (int y = h / 4; y < 3 * h / 4; ++y)
            neighbours = std::max(neighbours, rowDifference(y, y + 1));
        EXPECT_LE(rowDifference(h - 1, 0), neighbours + 2);
        EXPECT_LT(rowDifference(h - 1, 0), rowDifference(0, h / 2) + 1);
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    // On screen, on the third call (q = 0.6, so the segments meet 0.4 into
    // the picture, away from the panel's own joint line), half way up the
    // near left wall where it is big: the largest change across a boundary,
    // relative to the wall's brightness. Within a segment the picture and the
    // one-step darker grey of the next segment account for a few per cent; a
    // panel that clamped instead of repeating would start each segment with
    // its dark joint row smeared over 60 % of it.
    auto worstStep = [&](const char* picture) {
        TunnelPhase = 0;
        TunnelScroll = 0;
        for (int call = 1; call <= 3; ++call) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            DrawTunnel(0);
        }
        EXPECT_NEAR(TunnelScroll, 0.6, 1e-6);
        const TestFrame frame = ReadTestFrame();
        WriteTestFramePng(frame, TestOutputPath(picture));
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        auto green = [&](int x, int y) { return int((TestFramePixel(frame, x, y) >> 16) & 0xFF); };
        double worst = 0;
        for (int j = 3; j <= 5; ++j) {
            const float* p = Point(j);
            int bx = 0, by = 0;
            ScreenOf(p[0] + m[12], p[1] + 2 + m[13], p[2] - 32 + m[14], &bx, &by);
            EXPECT_TRUE(bx > 10 && bx < 500) << bx;
            double across = 0, level = 0;
            for (int y = by - 12; y <= by + 12; ++y) {
                across += std::abs(green(bx + 3, y) - green(bx - 3, y));
                level += green(bx - 3, y);
            }
            worst = std::max(worst, across / std::max(level, 1.0));
        }
        return worst;
    };
    EXPECT_LT(worstStep("tunnel-seams.png"), 0.1);

    // The same measure sees the seams when the panels clamp.
    for (TextureId panel : panels) {
        glBindTexture(GL_TEXTURE_2D, panel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    EXPECT_GT(worstStep("tunnel-seams-clamped.png"), 0.2);
    for (TextureId panel : panels) {
        glBindTexture(GL_TEXTURE_2D, panel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
}

TEST_F(RealTunnelTest, FogInTheVertexColoursLooksLikeOpenGLsOwnFog) {
    // The same calls drawn into black fog (carried by the vertex colours) and
    // into a grey of a thousandth (OpenGL's own fog, which that lightens by a
    // quarter of a level at most): each colour channel of every pixel within
    // one level, across the bends and with the panels at several offsets.
    const GLfloat black[4] = {0, 0, 0, 1}, faint[4] = {0.001f, 0.001f, 0.001f, 1};
    for (float phase : {0.0f, 120.0f, 333.0f}) {
        for (float scroll : {0.0f, 0.6f}) {
            SCOPED_TRACE(testing::Message() << "phase " << phase << " scroll " << scroll);
            TestFrame frames[2];
            for (int i = 0; i < 2; ++i) {
                TunnelPhase = phase;
                TunnelScroll = scroll;
                glFogfv(GL_FOG_COLOR, i == 0 ? black : faint);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                DrawTunnel(0);
                frames[i] = ReadTestFrame();
            }
            glFogfv(GL_FOG_COLOR, black);
            int worst = 0, differing = 0, lit = 0;
            for (int y = 0; y < TestFrameHeight; ++y) {
                for (int x = 0; x < TestFrameWidth; ++x) {
                    const uint32_t a = TestFramePixel(frames[0], x, y);
                    const uint32_t b = TestFramePixel(frames[1], x, y);
                    lit += (a & 0xFFFFFF) != 0;
                    differing += a != b;
                    for (int shift : {0, 8, 16}) {
                        const int d = static_cast<int>((a >> shift) & 0xFF) -
                                      static_cast<int>((b >> shift) & 0xFF);
                        worst = std::max(worst, std::abs(d));
                    }
                }
            }
            EXPECT_GT(lit, TestFrameWidth * TestFrameHeight * 9 / 10)
                << "the tunnel fills the frame";
            EXPECT_LE(worst, 1) << differing << " pixels differ";
        }
    }
}

TEST_F(RealTunnelTest, PicturesForReview) {
    // The first frame, the bends well under way, the glow on its way and the
    // glow settled in front of the eye: the state of that call is set up
    // directly (with the panels at the start of their cycle), then drawn.
    struct Shot {
        float phase;
        int glowIndex, withGlow;
        const char* name;
    };
    const Shot shots[] = {{0, 52, 0, "tunnel-call1.png"},
                          {199, 52, 0, "tunnel-call200.png"},
                          {324, 28, 1, "tunnel-glow25.png"},
                          {369, 3, 1, "tunnel-glow70.png"}};
    for (const Shot& shot : shots) {
        TunnelPhase = shot.phase;
        TunnelScroll = 0;
        GlowIndex = shot.glowIndex;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawTunnel(shot.withGlow);
        const TestFrame frame = ReadTestFrame();
        EXPECT_TRUE(WriteTestFramePng(frame, TestOutputPath(shot.name)));
        // The near walls at the screen's sides are well lit.
        EXPECT_GT((TestFramePixel(frame, 10, 384) >> 16) & 0xFF, 40u) << shot.name;
        // Settled two units in front, the glow whitens the middle of the screen.
        if (GlowIndex == 2) {
            EXPECT_GT((TestFramePixel(frame, 512, 384) >> 16) & 0xFF, 230u);
        }
    }
}

// A fresh, compressed texture of one of the show's pictures, made as the
// start-up makes it (the show's own may have been made plain already).
GLuint FreshTexture(const char* name) {
    for (const SceneTexture* table : {SceneTextureTable, GlyphTextureTable}) {
        const int count = table == SceneTextureTable ? 26 : 59;
        for (int i = 0; i < count; ++i)
            if (std::strcmp(table[i].name, name) == 0)
                return CreateTextureFromMemory(table[i].bytes, table[i].length);
    }
    return 0;
}

// The bound picture seen every way the scenes see it: a plane running into
// the distance (every level, trilinear, repeated) and a patch magnified.
TestFrame ViewsOf(GLuint texture) {
    glClear(GL_COLOR_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, texture);
    glLoadIdentity();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-20, -3, -1.5f);
    glTexCoord2f(4, 0);
    glVertex3f(20, -3, -1.5f);
    glTexCoord2f(4, 40);
    glVertex3f(20, -3, -300);
    glTexCoord2f(0, 40);
    glVertex3f(-20, -3, -300);
    glTexCoord2f(0.3f, 0.2f);
    glVertex3f(-6, -1, -4);
    glTexCoord2f(0.4f, 0.2f);
    glVertex3f(6, -1, -4);
    glTexCoord2f(0.4f, 0.3f);
    glVertex3f(6, 4, -4);
    glTexCoord2f(0.3f, 0.3f);
    glVertex3f(-6, 4, -4);
    glEnd();
    return ReadTestFrame();
}

TEST_F(RealTunnelTest, PicturesStoredPlainLookTheSameToTheLastPixel) {
    // The panels, the glow and one picture larger than the frame.
    for (const char* name :
         {"RoadTexture", "RoadEdgeTexture", "GlowTexture", "AerialRegionTexture"}) {
        SCOPED_TRACE(name);
        const GLuint texture = FreshTexture(name);
        ASSERT_NE(texture, 0u);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        GLint compressed = GL_FALSE, before[4], after[4];
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        ASSERT_TRUE(compressed) << "made as the show makes it";
        const GLenum parameters[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER,
                                      GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
        for (int i = 0; i < 4; ++i)
            glGetTexParameteriv(GL_TEXTURE_2D, parameters[i], &before[i]);
        const TestFrame reference = ViewsOf(texture);

        // Not in a frame that is not rendered: tried again later.
        std::vector<GLfloat> feedback(1 << 16);
        glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
        glRenderMode(GL_FEEDBACK);
        EXPECT_FALSE(StoreTexturePlain(texture));
        glRenderMode(GL_RENDER);
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        EXPECT_TRUE(compressed);

        // Whatever the frame holds comes back.
        glClearColor(0.3f, 0.6f, 0.9f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, 0);
        glLoadIdentity();
        glColor4f(1, 0.5f, 0, 1);
        glRectf(-1, -1, 0.5f, 0.25f);
        glColor4f(1, 1, 1, 1);
        const TestFrame frameBefore = ReadTestFrame();
        glBindTexture(GL_TEXTURE_2D, 555);
        EXPECT_TRUE(StoreTexturePlain(texture));
        EXPECT_TRUE(ReadTestFrame().rgba == frameBefore.rgba);
        GLint bound = 0, attribs = -1, mode = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attribs);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(bound, 555);
        EXPECT_EQ(attribs, 0);
        EXPECT_EQ(mode, GL_MODELVIEW);
        glClearColor(0, 0, 0, 1);

        glBindTexture(GL_TEXTURE_2D, texture);
        GLint format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_FALSE(compressed);
        EXPECT_EQ(format, GL_RGB8);
        for (int i = 0; i < 4; ++i) {
            glGetTexParameteriv(GL_TEXTURE_2D, parameters[i], &after[i]);
            EXPECT_EQ(after[i], before[i]) << "parameter " << i;
        }
        const TestFrame plain = ViewsOf(texture);
        EXPECT_TRUE(plain.rgba == reference.rgba) << "the picture changed";
        // Plain already: nothing to do.
        EXPECT_TRUE(StoreTexturePlain(texture));
        EXPECT_TRUE(ViewsOf(texture).rgba == reference.rgba);
        glDeleteTextures(1, &texture);
    }
}

// Every level of the bound picture as stored, texel for texel.
std::vector<std::vector<unsigned char>> StoredLevels(GLuint texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<std::vector<unsigned char>> levels;
    for (int level = 0;; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        if (w == 0 || h == 0) break;
        levels.emplace_back(static_cast<size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, levels.back().data());
    }
    return levels;
}

bool IsCompressed(GLuint texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint compressed = GL_FALSE;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    return compressed != GL_FALSE;
}

// Stored in parts over several frames, a picture ends up with exactly the
// texels of storing it at once; until the last part it is untouched, and
// every part gives the frame and the render state back.
TEST_F(RealTunnelTest, PicturesStoredPlainInPartsEndAsStoredAtOnceAndStayAsTheyWereUntilThen) {
    struct Case {
        const char* name;
        long budget;
        bool shrink; // the viewport made smaller than the pieces after the third part
    };
    // A picture larger than the frame, in parts smaller than the frame (also
    // with the frame made smaller than those parts midway); a glyph in parts
    // of a few rows; a budget that reads it all in one part.
    const Case cases[] = {{"AerialRegionTexture", 100000, false},
                          {"AerialRegionTexture", 100000, true},
                          {"LetterGlyphA", 4096, false},
                          {"SmokeTexture", 1L << 22, false}};
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLuint atOnce = FreshTexture(c.name), inParts = FreshTexture(c.name);
        ASSERT_NE(atOnce, 0u);
        ASSERT_TRUE(StoreTexturePlain(atOnce));
        const auto expected = StoredLevels(atOnce);
        ASSERT_TRUE(IsCompressed(inParts));
        GLint minFilterBefore = 0, maxLevelBefore = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilterBefore);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevelBefore);

        glClearColor(0.3f, 0.6f, 0.9f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, 0);
        glLoadIdentity();
        glColor4f(1, 0.5f, 0, 1);
        glRectf(-1, -1, 0.5f, 0.25f);
        glColor4f(1, 1, 1, 1);
        const TestFrame frameBefore = ReadTestFrame();
        int parts = 0;
        bool done = false;
        while (!done && parts < 10000) {
            glBindTexture(GL_TEXTURE_2D, 555);
            done = StoreTexturePlainStep(inParts, c.budget);
            ++parts;
            if (c.shrink && parts == 3) glViewport(0, 0, 200, 150);
            GLint bound = 0, attribs = -1;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attribs);
            ASSERT_EQ(bound, 555);
            ASSERT_EQ(attribs, 0);
            ASSERT_TRUE(ReadTestFrame().rgba == frameBefore.rgba) << "after part " << parts;
            if (!done) {
                ASSERT_TRUE(IsCompressed(inParts)) << "stored before everything was read";
                GLint minFilter = 0, maxLevel = 0;
                glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
                glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
                EXPECT_EQ(minFilter, minFilterBefore);
                EXPECT_EQ(maxLevel, maxLevelBefore);
            }
        }
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glClearColor(0, 0, 0, 1);
        ASSERT_TRUE(done);
        if (c.budget < (1L << 22)) {
            EXPECT_GT(parts, 2) << "the work was not spread";
        } else {
            EXPECT_EQ(parts, 1);
        }
        EXPECT_FALSE(IsCompressed(inParts));
        EXPECT_TRUE(StoredLevels(inParts) == expected);
        // Plain already: the next call has nothing to do.
        EXPECT_TRUE(StoreTexturePlainStep(inParts, c.budget));
        glDeleteTextures(1, &atOnce);
        glDeleteTextures(1, &inParts);
    }
}

TEST_F(RealTunnelTest, PartsOfAnotherPictureStartItOverWithoutTouchingTheFirst) {
    const GLuint first = FreshTexture("EarthMapTexture"), second = FreshTexture("StarfieldTexture");
    const GLuint reference = FreshTexture("StarfieldTexture");
    ASSERT_TRUE(StoreTexturePlain(reference));
    EXPECT_FALSE(StoreTexturePlainStep(first, 50000));
    EXPECT_FALSE(StoreTexturePlainStep(first, 50000));
    bool done = false;
    for (int parts = 0; !done && parts < 1000; ++parts)
        done = StoreTexturePlainStep(second, 50000);
    EXPECT_TRUE(done);
    EXPECT_TRUE(IsCompressed(first));
    EXPECT_TRUE(StoredLevels(second) == StoredLevels(reference));
    for (GLuint t : {first, second, reference})
        glDeleteTextures(1, &t);
}

TEST(PlainCopies, PayOnlyOnSoftwareRenderers) {
    struct Case {
        const char* renderer;
        bool pays;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 (swrast)", true},
        {"Software Rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Mesa Intel(R) UHD Graphics)", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlainCopiesPayOn(c.renderer), c.pays) << (c.renderer ? c.renderer : "(none)");
}

TEST_F(RealTunnelTest, WhereCopiesDoNotPayTheScenesLeaveThePicturesCompressed) {
    const GLuint texture = FreshTexture("RoadTexture");
    UsePlainCopies(false);
    StoreTexturePlainOnce(texture);
    EXPECT_TRUE(StoreTexturePlainStep(texture, 1L << 22)) << "nothing to do is done";
    EXPECT_TRUE(IsCompressed(texture));
    UsePlainCopies(true);
    StoreTexturePlainOnce(texture);
    EXPECT_FALSE(IsCompressed(texture));
    glDeleteTextures(1, &texture);
}

TEST_F(RealTunnelTest, TheTunnelsPicturesArePlainAfterItsFirstFrame) {
    DrawTunnel(0);
    for (TextureId picture : {RoadTexture, WallLightTexture, RoadEdgeTexture, GlowTexture}) {
        glBindTexture(GL_TEXTURE_2D, picture);
        GLint compressed = GL_TRUE;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        EXPECT_FALSE(compressed) << "texture " << picture;
    }
}

TEST_F(RealTunnelTest, WhereCopiesAreMadeClampingPicturesSampleTheirEdgeInstead) {
    GLuint names[2];
    glGenTextures(2, names);
    const unsigned char texels[4 * 4 * 4] = {};
    // Both directions clamped, and one repeating.
    const GLint wraps[2][2] = {{GL_CLAMP, GL_CLAMP}, {GL_REPEAT, GL_CLAMP}};
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, names[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wraps[i][0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wraps[i][1]);
    }
    auto wrapsOf = [](GLuint texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint s = 0, t = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        return std::make_pair(s, t);
    };
    // Where the copies do not pay, nothing changes.
    UsePlainCopies(false);
    glBindTexture(GL_TEXTURE_2D, names[0]);
    ClampBoundTextureToEdgeWherePlain();
    EXPECT_EQ(wrapsOf(names[0]), std::make_pair(GL_CLAMP, GL_CLAMP));
    UsePlainCopies(true);
    for (GLuint name : names) {
        glBindTexture(GL_TEXTURE_2D, name);
        ClampBoundTextureToEdgeWherePlain();
    }
    EXPECT_EQ(wrapsOf(names[0]), std::make_pair(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE));
    EXPECT_EQ(wrapsOf(names[1]), std::make_pair(GL_REPEAT, GL_CLAMP_TO_EDGE));
    glDeleteTextures(2, names);

    // The aerial pictures and the smoke after the frames that show them
    // (with name 0 bound around them, whose parameters their pops restore).
    const struct {
        TextureId* picture;
        void (*draw)();
    } scenes[] = {{&AerialRegionTexture, [] { DrawAerialFar(-17); }},
                  {&AerialDistrictTexture, [] { DrawAerialNear(-40, 3); }},
                  {&AerialStreetsTexture, [] { DrawAerialNear(-55, 2); }},
                  {&SmokeTexture, [] { DrawSmokePuffs(); }}};
    for (const auto& scene : scenes) {
        ASSERT_NE(*scene.picture, 0u);
        EXPECT_EQ(wrapsOf(*scene.picture), std::make_pair(GL_CLAMP, GL_CLAMP)) << "as made";
        glBindTexture(GL_TEXTURE_2D, 0);
        scene.draw();
        EXPECT_EQ(wrapsOf(*scene.picture), std::make_pair(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE))
            << "texture " << *scene.picture;
    }
}

} // namespace
