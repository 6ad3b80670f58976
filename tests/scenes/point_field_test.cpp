// The point field in a real OpenGL context: the layouts the resets scatter
// (and the random numbers they use up), the quadric they make and the one they
// delete, the dots each drawing mode puts on screen (through feedback mode),
// the values every call moves and the render state it leaves.
#include <GL/gl.h>
#include <GL/glu.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/random.h"
#include "draw/fog_lighting.h"
#include "scenes/point_field.h"
#include "tests/scenes/scene_test_support.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/render_state.h"

// The quadrics alive and the begin calls made, counted by standing in for the
// GL and GLU entry points the field uses; each stand-in hands the call on to
// the real library.
namespace {
int LiveQuadrics = 0;
std::vector<GLUquadric*> DeletedQuadrics;
int PointBegins = 0;
int OtherBegins = 0;
} // namespace

extern "C" {
GLUquadric* GLAPIENTRY gluNewQuadric(void) {
    static auto real = reinterpret_cast<GLUquadric* (*)()>(dlsym(RTLD_NEXT, "gluNewQuadric"));
    GLUquadric* quadric = real();
    if (quadric) ++LiveQuadrics;
    return quadric;
}
void GLAPIENTRY gluDeleteQuadric(GLUquadric* quadric) {
    static auto real =
        reinterpret_cast<void (*)(GLUquadric*)>(dlsym(RTLD_NEXT, "gluDeleteQuadric"));
    if (quadric) --LiveQuadrics;
    DeletedQuadrics.push_back(quadric);
    real(quadric);
}
void GLAPIENTRY glBegin(GLenum mode) {
    static auto real = reinterpret_cast<void (*)(GLenum)>(dlsym(RTLD_NEXT, "glBegin"));
    ++(mode == GL_POINTS ? PointBegins : OtherBegins);
    real(mode);
}
}

namespace {

constexpr double Pi = 3.14159265358979323846;

// Where an eye-space point lands in the 1024 x 768 window under the demo's
// projection (100 degrees high, 4/3 wide).
struct Window {
    double x, y;
};
Window Project(double x, double y, double z) {
    const double f = 1.0 / std::tan(50.0 * Pi / 180.0);
    return {512.0 * (1.0 + f / (4.0 / 3.0) * x / -z), 384.0 * (1.0 + f * y / -z)};
}

struct FeedbackPoint {
    float x, y, z, r, g, b, a;
};

// The dots draw() puts on screen, in drawing order, with their colours.
template <typename Draw> std::vector<FeedbackPoint> CapturePoints(Draw draw, bool* onlyPoints) {
    static std::vector<GLfloat> buffer(1 << 18);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int used = glRenderMode(GL_RENDER);
    std::vector<FeedbackPoint> points;
    *onlyPoints = used >= 0;
    for (int at = 0; at < used;) {
        if (buffer[at] != GL_POINT_TOKEN) {
            *onlyPoints = false;
            break;
        }
        const GLfloat* v = &buffer[at + 1];
        points.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
        at += 8;
    }
    return points;
}

struct SavedField {
    std::vector<float> x, y, z, glow;
    float spin;
};
SavedField SaveField() {
    return {{PointX, PointX + PointSlots},
            {PointY, PointY + PointSlots},
            {PointZ, PointZ + PointSlots},
            {PointGlow, PointGlow + PointSlots},
            FieldSpin};
}
void RestoreField(const SavedField& saved) {
    std::copy(saved.x.begin(), saved.x.end(), PointX);
    std::copy(saved.y.begin(), saved.y.end(), PointY);
    std::copy(saved.z.begin(), saved.z.end(), PointZ);
    std::copy(saved.glow.begin(), saved.glow.end(), PointGlow);
    FieldSpin = saved.spin;
}

class PointFieldTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        SetStartupRenderStateAndClear();
        std::fill(PointX, PointX + PointSlots, 0.0f);
        std::fill(PointY, PointY + PointSlots, 0.0f);
        std::fill(PointZ, PointZ + PointSlots, 0.0f);
        std::fill(PointGlow, PointGlow + PointSlots, 0.0f);
        FieldSpin = 350.0f;
        SeedRandom(1);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GL_NO_ERROR); }
};

// --- The resets -----------------------------------------------------------

TEST_F(PointFieldTest, ResetsScatterTheirLayoutsFromTheNumbersInOrder) {
    struct Case {
        int mode;
        int numbersPerPoint;
        // point 1 from a run's first numbers (16838, 5758, 10113, 17515, 31051)
        float x1, y1, z1, glow1;
    };
    // A sentinel shows what a mode leaves alone.
    constexpr float Untouched = -7.0f;
    const Case cases[] = {
        {1, 3, 18, 18, 23, 1.15f},            // z = 10113 % 130 - 80, glow z x 0.05
        {2, 5, 35, 11, 23, Untouched},        // x and y drawn again, below 40
        {0, 3, 18, 18, 13, Untouched},        // z = 10113 % 100
        {3, 2, 18, 18, Untouched, Untouched}, // any other mode: x and y only
        {-1, 2, 18, 18, Untouched, Untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        std::fill(PointZ, PointZ + PointSlots, Untouched);
        std::fill(PointGlow, PointGlow + PointSlots, Untouched);
        std::fill(PointX, PointX + PointSlots, Untouched);
        std::fill(PointY, PointY + PointSlots, Untouched);
        SeedRandom(1);
        ResetPointField(c.mode);
        EXPECT_EQ(PointX[1], c.x1);
        EXPECT_EQ(PointY[1], c.y1);
        EXPECT_EQ(PointZ[1], c.z1);
        EXPECT_EQ(PointGlow[1], c.glow1);

        // Every point from its own numbers, drawn in the order x, y, z, and
        // (mode 2) x and y again.
        SeedRandom(1);
        for (int i = 1; i <= PointCount; ++i) {
            SCOPED_TRACE(testing::Message() << "point " << i);
            int n[5];
            for (int k = 0; k < c.numbersPerPoint; ++k)
                n[k] = NextRandom();
            if (c.mode == 2) {
                ASSERT_EQ(PointX[i], n[3] % 40);
                ASSERT_EQ(PointY[i], n[4] % 40);
                ASSERT_EQ(PointZ[i], n[2] % 130 - 80);
            } else {
                ASSERT_EQ(PointX[i], n[0] % 20);
                ASSERT_EQ(PointY[i], n[1] % 20);
            }
            if (c.mode == 1) {
                ASSERT_EQ(PointZ[i], n[2] % 130 - 80);
                ASSERT_EQ(PointGlow[i], static_cast<float>(PointZ[i] * 0.05));
            }
            if (c.mode == 0) {
                ASSERT_EQ(PointZ[i], n[2] % 100);
            }
            if (c.mode != 1) {
                ASSERT_EQ(PointGlow[i], Untouched);
            }
            if (c.mode != 0 && c.mode != 1 && c.mode != 2) {
                ASSERT_EQ(PointZ[i], Untouched);
            }
        }
        // Nothing more was drawn: the next number is the one after the field's.
        const int next = NextRandom();
        SeedRandom(1);
        for (int k = 0; k < c.numbersPerPoint * PointCount; ++k)
            NextRandom();
        EXPECT_EQ(next, NextRandom())
            << "the reset used other than " << c.numbersPerPoint * PointCount << " numbers";
        // Slot 0 and the slots past the field are never written.
        for (float* a : {PointX, PointY, PointZ, PointGlow}) {
            EXPECT_EQ(a[0], Untouched);
            EXPECT_EQ(a[PointCount + 1], Untouched);
            EXPECT_EQ(a[PointSlots - 1], Untouched);
        }
    }
}

TEST_F(PointFieldTest, LayoutsStayInTheirRanges) {
    // The full spread of each layout over many seeds: z of mode 1 and 2 in
    // -80 to 49 (glow -4 to 2.45), mode 0 in 0 to 99, x and y of mode 2 below 40.
    float lowest[3] = {1e9f, 1e9f, 1e9f}, highest[3] = {-1e9f, -1e9f, -1e9f};
    float xMost = 0, glowLow = 1e9f, glowHigh = -1e9f;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        for (int m = 0; m < 3; ++m) {
            SeedRandom(seed);
            ResetPointField(m);
            for (int i = 1; i <= PointCount; ++i) {
                lowest[m] = std::min(lowest[m], PointZ[i]);
                highest[m] = std::max(highest[m], PointZ[i]);
                if (m == 2) xMost = std::max({xMost, PointX[i], PointY[i]});
                if (m != 2) {
                    ASSERT_LT(std::max(PointX[i], PointY[i]), 20);
                }
                if (m == 1) {
                    glowLow = std::min(glowLow, PointGlow[i]);
                    glowHigh = std::max(glowHigh, PointGlow[i]);
                }
            }
        }
    }
    EXPECT_EQ(lowest[0], 0);
    EXPECT_EQ(highest[0], 99);
    EXPECT_EQ(lowest[1], -80);
    EXPECT_EQ(highest[1], 49);
    EXPECT_EQ(lowest[2], -80);
    EXPECT_EQ(highest[2], 49);
    EXPECT_EQ(xMost, 39);
    EXPECT_EQ(glowLow, -4.0f);
    EXPECT_EQ(glowHigh, 2.45f);
}

TEST_F(PointFieldTest, EveryResetMakesANewQuadricAndDeletesTheOneItReplaces) {
    ResetPointField(1);
    const int live = LiveQuadrics;
    // Order 5 resets on every frame of its first row: about a dozen frames,
    // and a jumpy position can hold that row for many more.
    for (int frame = 0; frame < 300; ++frame) {
        GLUquadric* before = SphereQuadric;
        DeletedQuadrics.clear();
        ResetPointField(frame % 3);
        ASSERT_NE(SphereQuadric, nullptr);
        ASSERT_NE(SphereQuadric, before) << "frame " << frame;
        ASSERT_EQ(DeletedQuadrics, std::vector<GLUquadric*>{before}) << "frame " << frame;
        ASSERT_EQ(LiveQuadrics, live) << "frame " << frame;
    }
}

// Draws a sphere in feedback mode under a white directional light and says
// whether the corners of some facet differ in colour (normals of their own) and
// whether the texture coordinates vary over it (generated coordinates).
void LookAtSphere(GLUquadric* quadric, bool* smooth, bool* textured) {
    static std::vector<GLfloat> buffer(1 << 18);
    glLoadIdentity();
    glTranslatef(0, 0, -5);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    gluSphere(quadric, 1.0, 8, 8);
    const int used = glRenderMode(GL_RENDER);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glLoadIdentity();
    *smooth = false;
    float sLow = 1e9f, sHigh = -1e9f;
    for (int at = 0; at < used;) {
        if (buffer[at] != GL_POLYGON_TOKEN) break;
        const int count = static_cast<int>(buffer[at + 1]);
        const GLfloat* first = &buffer[at + 2];
        for (int v = 0; v < count; ++v) {
            const GLfloat* vertex = first + 11 * v;
            if (std::fabs(vertex[3] - first[3]) > 1e-3f) *smooth = true;
            sLow = std::min(sLow, vertex[7]);
            sHigh = std::max(sHigh, vertex[7]);
        }
        at += 2 + 11 * count;
    }
    *textured = sHigh - sLow > 0.5f;
}

TEST_F(PointFieldTest, ResetQuadricGivesEveryCornerItsNormalAndTextureCoordinates) {
    ResetPointField(1);
    ResetPointField(2);
    bool smooth = false, textured = false;
    LookAtSphere(SphereQuadric, &smooth, &textured);
    EXPECT_TRUE(smooth);
    EXPECT_TRUE(textured);
    // The same look at a quadric without either shows the look can tell.
    GLUquadric* plain = gluNewQuadric();
    gluQuadricNormals(plain, GLU_NONE);
    LookAtSphere(plain, &smooth, &textured);
    gluDeleteQuadric(plain);
    EXPECT_FALSE(smooth);
    EXPECT_FALSE(textured);
}

// --- The drawing modes ----------------------------------------------------

// Eye-space position of point i as each mode places it: its camera and
// translation, then i - 1 turns of spin degrees (about z in mode 1, y in 3).
void EyePosition(int mode, int i, double spin, double* ex, double* ey, double* ez) {
    const double a = (i - 1) * spin * Pi / 180.0, c = std::cos(a), s = std::sin(a);
    const double x = PointX[i], y = PointY[i], z = PointZ[i];
    if (mode == 1) {
        // Eye (-10, -10, 0) looking down -z cancels the x and y of the
        // translation (-10, -10, -10).
        *ex = c * x - s * y;
        *ey = s * x + c * y;
        *ez = z - 10;
    } else if (mode == 2) {
        *ex = x - 20;
        *ey = y - 20;
        *ez = z - 10;
    } else {
        // Turned about y, moved by (-15, -10, -10), seen from (-10, -10, 0)
        // looking up at 45 degrees towards (-10, 0, -10).
        const double wx = c * x + s * z - 15, wy = y - 10, wz = -s * x + c * z - 10;
        const double dx = wx + 10, dy = wy + 10, dz = wz;
        const double h = std::sqrt(0.5);
        *ex = dx;
        *ey = h * dy + h * dz;
        *ez = -(h * dy - h * dz);
    }
}

TEST_F(PointFieldTest, EachModeDrawsEveryDotWhereItsCameraPutsItInItsColour) {
    struct Case {
        int mode;
        bool glows; // coloured by its glow, or in the colour current on entry
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        // A field that each camera sees whole, glows from black (and below)
        // to white (and above).
        for (int i = 1; i <= PointCount; ++i) {
            PointX[i] = static_cast<float>(i % 7);
            PointY[i] = static_cast<float>(i % 5);
            PointZ[i] = -30.0f + 0.1f * i;
            PointGlow[i] = -0.5f + i * 0.008f;
        }
        // Mode 3 turns the dots about the vertical axis through the field's
        // origin: kept near it, they stay in front of the tilted camera.
        if (c.mode == 3)
            for (int i = 1; i <= PointCount; ++i) {
                PointX[i] = static_cast<float>(i % 3);
                PointY[i] = static_cast<float>(8 + i % 5);
                PointZ[i] = -0.1f * (i % 20);
            }
        if (c.mode == 2)
            for (int i = 1; i <= PointCount; ++i) {
                PointX[i] += 15;
                PointY[i] += 15;
            }
        const std::vector<float> glowBefore(PointGlow, PointGlow + PointSlots);
        const std::vector<float> zBefore(PointZ, PointZ + PointSlots);
        const SavedField before = SaveField();
        FieldSpin = 17.25f;
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        PointBegins = OtherBegins = 0;
        bool onlyPoints = false;
        std::vector<FeedbackPoint> dots =
            CapturePoints([&] { DrawPointField(c.mode); }, &onlyPoints);
        EXPECT_TRUE(onlyPoints);
        // One begin/end pair per dot.
        EXPECT_EQ(PointBegins, PointCount);
        EXPECT_EQ(OtherBegins, 0);
        ASSERT_EQ(dots.size(), static_cast<size_t>(PointCount));

        // Positions are those the dots had when drawn.
        const SavedField after = SaveField();
        RestoreField(before);
        FieldSpin = 17.25f;
        for (int i = 1; i <= PointCount; ++i) {
            SCOPED_TRACE(testing::Message() << "point " << i);
            double ex, ey, ez;
            EyePosition(c.mode, i, 17.25, &ex, &ey, &ez);
            const Window w = Project(ex, ey, ez);
            const FeedbackPoint& dot = dots[i - 1];
            EXPECT_NEAR(dot.x, w.x, 0.05);
            EXPECT_NEAR(dot.y, w.y, 0.05);
            if (c.glows) {
                // Brightened before it is drawn; below 0 is black, above 1
                // white, and a black dot is drawn all the same.
                const float g = std::clamp(glowBefore[i] + 0.003f, 0.0f, 1.0f);
                EXPECT_NEAR(dot.r, g, 1e-6);
                EXPECT_NEAR(dot.g, g, 1e-6);
                EXPECT_NEAR(dot.b, g, 1e-6);
            } else {
                EXPECT_NEAR(dot.r, 0.25f, 1e-6);
                EXPECT_NEAR(dot.g, 0.5f, 1e-6);
                EXPECT_NEAR(dot.b, 0.75f, 1e-6);
            }
            EXPECT_NEAR(dot.a, 1.0f, 1e-6);
        }
        RestoreField(after);
        // The glow moves in the glowing modes only.
        for (int i = 1; i <= PointCount; ++i)
            ASSERT_EQ(PointGlow[i], c.glows ? glowBefore[i] + 0.003f : glowBefore[i]);
    }
}

TEST_F(PointFieldTest, BlackDotsAreDrawnAndLightOnePixelEach) {
    // Mode 2 on a black frame: 200 dots on a grid, every second one with a
    // glow below zero. The bright ones light exactly one pixel each; the
    // black ones are drawn (counted as begins and in feedback) but add nothing.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    for (int i = 1; i <= PointCount; ++i) {
        PointX[i] = static_cast<float>(5 + (i - 1) % 20);
        PointY[i] = static_cast<float>(10 + (i - 1) / 20);
        PointZ[i] = -20;
        PointGlow[i] = i % 2 ? 1.0f : -0.3f;
    }
    PointBegins = 0;
    DrawPointField(2);
    EXPECT_EQ(PointBegins, PointCount);
    const TestFrame frame = ReadTestFrame();
    int lit = 0, white = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t p = TestFramePixel(frame, x, y) >> 8;
            lit += p != 0;
            white += p == 0xFFFFFF;
        }
    EXPECT_EQ(lit, PointCount / 2);
    EXPECT_EQ(white, PointCount / 2);
}

TEST_F(PointFieldTest, FastForwardDrawsNothingAndMovesTwoThousandAndOneSteps) {
    struct Case {
        float z, glow;
        float zAfter, glowAfter;
    };
    // From -80 a dot wraps after 650 steps; 2001 steps see three wraps, the
    // last one 1950 steps in, and the glow climbs from the reset value.
    const Case cases[] = {
        {-80.0f, 0.0f, -69.80015563964844f, 0.07299996167421341f},
        {0.0f, 0.0f, 0.0f, 0.0f}, // filled in below from the one-step table
    };
    PointBegins = OtherBegins = 0;
    std::fill(PointZ + 1, PointZ + PointCount + 1, cases[0].z);
    std::fill(PointGlow + 1, PointGlow + PointCount + 1, cases[0].glow);
    bool onlyPoints = false;
    auto dots = CapturePoints([] { DrawPointField(4); }, &onlyPoints);
    EXPECT_TRUE(dots.empty());
    EXPECT_EQ(PointBegins + OtherBegins, 0);
    for (int i = 1; i <= PointCount; ++i) {
        ASSERT_EQ(PointZ[i], cases[0].zAfter) << "point " << i;
        ASSERT_EQ(PointGlow[i], cases[0].glowAfter) << "point " << i;
    }
    // No camera, no turn and no colour: the spin is left alone.
    EXPECT_EQ(FieldSpin, 350.0f);
}

TEST_F(PointFieldTest, EveryCallMovesTheDotsByItsSteps) {
    // One dot followed through single calls. The z step is the double 0.2
    // and the glow step the float 0.003, each sum stored as a float; a dot
    // that reaches 50 wraps in the same step to -80 with glow -80 x 0.001f.
    struct Case {
        const char* what;
        int mode;
        float z, glow;
        float zAfter, glowAfter;
    };
    const float wrappedGlow = -0.08000000566244125f;
    const Case cases[] = {
        {"first step", 1, -80.0f, -0.08f, -79.8f, -0.08f + 0.003f},
        {"double z step", 1, 0.2873656451702118f, 0.0f, 0.48736563324928284f, 0.003f},
        {"float glow step", 2, 0.0f, -0.015221681445837021f, 0.2f, -0.012221680954098701f},
        {"exactly 50 wraps", 1, 49.8f, 0.5f, -80.0f, wrappedGlow},
        {"exactly 50 wraps, mode 2", 2, 49.8f, 0.5f, -80.0f, wrappedGlow},
        {"exactly 50 wraps, mode 3", 3, 49.8f, 0.5f, -80.0f, wrappedGlow},
        {"just below 50 stays", 1, 49.7999f, 0.5f, 49.9999f, 0.503f},
        {"above 50 on entry wraps", 3, 70.0f, 0.5f, -80.0f, wrappedGlow},
        {"mode 3 keeps its glow", 3, 10.0f, 0.25f, 10.2f, 0.25f},
        {"negative glow still brightens", 1, 0.0f, -3.0f, 0.2f, -3.0f + 0.003f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(PointZ + 1, PointZ + PointCount + 1, c.z);
        std::fill(PointGlow + 1, PointGlow + PointCount + 1, c.glow);
        DrawPointField(c.mode);
        for (int i = 1; i <= PointCount; ++i) {
            ASSERT_EQ(PointZ[i], c.zAfter) << "point " << i;
            ASSERT_EQ(PointGlow[i], c.glowAfter) << "point " << i;
        }
    }
    // A whole cycle: from -80 the dot is drawn 650 times before it wraps.
    std::fill(PointZ + 1, PointZ + PointCount + 1, -80.0f);
    int calls = 0;
    while (PointZ[1] != -80.0f || calls == 0) {
        DrawPointField(1);
        ++calls;
        ASSERT_LT(calls, 1000);
    }
    EXPECT_EQ(calls, 650);
}

TEST_F(PointFieldTest, SpinMovesInModesOneAndThreeAndFallsBackAtSevenHundred) {
    struct Case {
        int mode;
        float before, after;
    };
    const Case cases[] = {
        {1, 350.0f, 350.00201416015625f},
        {1, 699.999f, 700.0010375976562f}, // below 700: no fall back yet
        {1, 700.0f, 350.00201416015625f},  // exactly 700 falls back
        {1, 812.5f, 350.00201416015625f},
        {3, 350.0f, 350.0010070800781f},
        {3, 700.0f, 700.0009765625f}, // no bound in mode 3
        {3, 5000.0f, 5000.0009765625f},
        {2, 700.0f, 700.0f},
        {4, 351.0f, 351.0f},
        {0, 351.0f, 351.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " spin " << c.before);
        FieldSpin = c.before;
        DrawPointField(c.mode);
        EXPECT_EQ(FieldSpin, c.after);
    }
    // The show's own drift: 1000 mode-1 frames from 350.
    FieldSpin = 350.0f;
    for (int k = 0; k < 1000; ++k)
        DrawPointField(1);
    EXPECT_EQ(FieldSpin, 352.01416015625f);
}

TEST_F(PointFieldTest, LeavesTheStateItFoundAndTheMatrixOfItsCamera) {
    // Mode 1: the camera and translation leave the eye 10 units back;
    // mode 2 the translation alone; mode 3 the tilted camera; mode 4 nothing.
    const double h = std::sqrt(0.5);
    struct Case {
        int mode;
        std::vector<double> matrix; // column major
    };
    const std::vector<Case> cases = {
        {1, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1}},
        {2, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -20, -20, -10, 1}},
        {3, {1, 0, 0, 0, 0, h, -h, 0, 0, h, h, 0, -5, -10 * h, -10 * h, 1}},
        {4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    GLuint texture = 0;
    glGenTextures(1, &texture);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        glTranslatef(1, 2, 3); // whatever the caller had is replaced
        glBindTexture(GL_TEXTURE_2D, texture);
        glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
        glPointSize(3.0f);
        glEnable(GL_BLEND);
        glDisable(GL_FOG);
        RenderState expected = CaptureRenderState();
        ASSERT_EQ(expected.matrixMode, GL_MODELVIEW);
        ASSERT_TRUE(expected.texture2D);
        DrawPointField(c.mode);
        GLdouble m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m[i], c.matrix[i], 1e-5) << "element " << i;
        for (int i = 0; i < 16; ++i)
            expected.modelview[i] = static_cast<GLfloat>(m[i]);
        EXPECT_EQ(RenderStateChanges(expected, CaptureRenderState()), "");
        glLoadIdentity();
    }
    glDeleteTextures(1, &texture);
}

// --- Pictures for review ----------------------------------------------------

TEST_F(PointFieldTest, OpeningFieldPicturesForReview) {
    // The field as the opening finds it: the start-up layout, the first
    // pass's rescatter, the fast-forward before the music; then the frames.
    SeedRandom(1);
    ResetPointField(1);
    ResetPointField(0);
    FieldSpin = 350.0f;
    DrawPointField(4);
    struct Shot {
        int mode, frames;
        const char* file;
    };
    for (const Shot shot :
         {Shot{1, 1, "point_field_mode1_first.png"}, Shot{1, 300, "point_field_mode1_300.png"},
          Shot{2, 1, "point_field_mode2.png"}, Shot{3, 1, "point_field_mode3.png"}}) {
        if (shot.mode == 2) {
            SeedRandom(1);
            ResetPointField(2);
        }
        for (int k = 1; k < shot.frames; ++k)
            DrawPointField(shot.mode);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
        DrawPointField(shot.mode);
        const TestFrame frame = ReadTestFrame();
        // Dots stand out of the clear colour (0.1, 0, 0.1): grey ones raise
        // the green, which the clear colour has none of.
        int lit = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                lit += ((TestFramePixel(frame, x, y) >> 16) & 0xFF) > 0;
        EXPECT_GT(lit, 20) << shot.file;
        EXPECT_TRUE(WriteTestFramePng(frame, TestOutputPath(shot.file)));
    }
}

} // namespace
