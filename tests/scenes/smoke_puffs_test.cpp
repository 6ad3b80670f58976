// The smoke puffs in a real OpenGL context: the scatter of the reset, the
// step and wrap of every puff, the two random numbers per puff (size, then
// tilt) read back from what is drawn, the render state left behind, and the
// additive picture.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "assets/embedded.h"
#include "assets/textures.h"
#include "draw/plain_texture.h"
#include "platform/random.h"
#include "scenes/globe.h"
#include "scenes/point_field.h"
#include "scenes/rickshaw.h"
#include "scenes/smoke_puffs.h"
#include "tests/scenes/scene_test_support.h"
#include "tests/support/gl_test_context.h"

namespace {

std::vector<int> RandomSequence(unsigned seed, int count) {
    SeedRandom(seed);
    std::vector<int> sequence;
    for (int k = 0; k < count; ++k)
        sequence.push_back(NextRandom());
    SeedRandom(seed);
    return sequence;
}

class SmokePuffTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        SetStartupRenderStateAndClear();
        SeedRandom(1);
        ResetSmokePuffs();
    }
};

TEST_F(SmokePuffTest, ResetScattersTwentyPuffsWithThreeNumbersEachInOrder) {
    for (unsigned seed : {1u, 2u, 12345u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const std::vector<int> sequence = RandomSequence(seed, 61);
        for (SmokePuff& puff : SmokePuffs)
            puff = {99, 99, 99};
        ResetSmokePuffs();
        EXPECT_EQ(NextRandom(), sequence[60]) << "60 numbers taken";
        EXPECT_EQ(SmokePuffs[0].x, 99.0f) << "slot 0 is never used";
        for (int i = 1; i <= 20; ++i) {
            SCOPED_TRACE(testing::Message() << "puff " << i);
            const int* r = &sequence[3 * (i - 1)];
            EXPECT_EQ(SmokePuffs[i].x, static_cast<float>(r[0] % 8 - 4));
            EXPECT_EQ(SmokePuffs[i].y, static_cast<float>(r[1] % 8 - 4));
            EXPECT_EQ(SmokePuffs[i].z, static_cast<float>(-(r[2] % 200)));
            EXPECT_GE(SmokePuffs[i].x, -4.0f);
            EXPECT_LE(SmokePuffs[i].x, 3.0f);
            EXPECT_GE(SmokePuffs[i].z, -199.0f);
            EXPECT_LE(SmokePuffs[i].z, 0.0f);
        }
    }
}

TEST_F(SmokePuffTest, EveryPuffStepsOneTowardsTheViewerAndStartsOverFromMinusTwo) {
    struct Case {
        float before;
        float after;
    };
    const Case cases[] = {
        {-200.0f, -199.0f}, {-150.0f, -149.0f},
        {-4.0f, -3.0f},     {-3.0f, -200.0f}, // reaches -2: starts over before it is drawn
        {-2.5f, -200.0f},   {0.0f, -200.0f},  // a puff the reset put at 0
        {5.0f, -200.0f},    {-250.0f, -249.0f},
    };
    for (int i = 1; i <= 20; ++i) {
        SmokePuffs[i] = {static_cast<float>(i % 8 - 4), static_cast<float>(i % 5 - 2),
                         cases[i % 8].before};
    }
    DrawSmokePuffs();
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(testing::Message() << "puff " << i << " at " << cases[i % 8].before);
        EXPECT_EQ(SmokePuffs[i].z, cases[i % 8].after);
        EXPECT_EQ(SmokePuffs[i].x, static_cast<float>(i % 8 - 4)) << "x never changes";
        EXPECT_EQ(SmokePuffs[i].y, static_cast<float>(i % 5 - 2)) << "y never changes";
    }
}

TEST_F(SmokePuffTest, NoPuffIsEverDrawnNearerThanMinusThree) {
    // From the start-up scatter, for five full journeys: a puff is drawn at
    // the depth it has after its step, which is a whole number from -200 to
    // -3; each one comes round every 198 calls.
    int startsOver[21] = {};
    for (int call = 1; call <= 1000; ++call) {
        float before[21];
        for (int i = 1; i <= 20; ++i)
            before[i] = SmokePuffs[i].z;
        DrawSmokePuffs();
        for (int i = 1; i <= 20; ++i) {
            const float z = SmokePuffs[i].z;
            ASSERT_LE(z, -3.0f) << "call " << call << " puff " << i;
            ASSERT_GE(z, -200.0f) << "call " << call << " puff " << i;
            ASSERT_EQ(z, std::floor(z));
            if (z == -200.0f) {
                if (startsOver[i]) {
                    EXPECT_EQ(call - startsOver[i], 198) << "puff " << i;
                }
                startsOver[i] = call;
            } else {
                ASSERT_EQ(z, before[i] + 1.0f);
            }
        }
    }
    for (int i = 1; i <= 20; ++i)
        EXPECT_GT(startsOver[i], 0) << "puff " << i << " came round";
}

// One drawn puff as feedback hands it back: its width in pixels, whether
// its top edge lies at another depth than its bottom edge (the tilt), and
// how far away it is.
struct DrawnPuff {
    double width;
    bool tilted;
    double eyeDistance;
};

std::vector<DrawnPuff> CapturePuffs() {
    static std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    DrawSmokePuffs();
    const int used = glRenderMode(GL_RENDER);
    std::vector<std::vector<const GLfloat*>> triangles;
    for (int at = 0; at < used;) {
        EXPECT_EQ(buffer[at], GL_POLYGON_TOKEN);
        const int count = static_cast<int>(buffer[at + 1]);
        EXPECT_EQ(count, 3);
        at += 2;
        std::vector<const GLfloat*> triangle;
        for (int v = 0; v < count; ++v, at += 3)
            triangle.push_back(&buffer[at]);
        triangles.push_back(triangle);
    }
    std::vector<DrawnPuff> puffs;
    for (size_t k = 0; k + 1 < triangles.size(); k += 2) {
        float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
        for (size_t t = k; t < k + 2; ++t)
            for (const GLfloat* v : triangles[t]) {
                left = std::min(left, v[0]);
                right = std::max(right, v[0]);
                bottom = std::min(bottom, v[1]);
                top = std::max(top, v[1]);
            }
        // Depth of the top and bottom corners on the same (left) side.
        double topDepth = 0, bottomDepth = 0, depthSum = 0;
        int corners = 0;
        for (size_t t = k; t < k + 2; ++t)
            for (const GLfloat* v : triangles[t]) {
                depthSum += v[2];
                ++corners;
                if (v[0] - left < 1.5f && top - v[1] < 1.5f) topDepth = v[2];
                if (v[0] - left < 1.5f && v[1] - bottom < 1.5f) bottomDepth = v[2];
            }
        // Window depth back to eye distance for the projection's near 1 and
        // far 1000.
        const double ndc = 2.0 * depthSum / corners - 1.0;
        const double distance = 2.0 * 1000.0 * 1.0 / (1000.0 + 1.0 - ndc * (1000.0 - 1.0));
        puffs.push_back({right - left, std::abs(topDepth - bottomDepth) > 1e-6, distance});
    }
    return puffs;
}

TEST_F(SmokePuffTest, TwoRandomNumbersPerPuffSizeFirstThenTilt) {
    // A seed that gives some puff the size 0: it is still drawn, as an
    // empty square, and still takes its tilt.
    unsigned seed = 1;
    for (;; ++seed) {
        const std::vector<int> sequence = RandomSequence(seed, 40);
        int empty = 0;
        for (int k = 0; k < 40; k += 2)
            empty += sequence[k] % 10 == 0;
        if (empty >= 2) break;
    }
    // Far away and all on screen: x from -4 to 3, y 0, at -100 when drawn,
    // one unit in front of that.
    for (int i = 1; i <= 20; ++i)
        SmokePuffs[i] = {static_cast<float>(i % 8 - 4), 0.0f, -101.0f};
    const std::vector<int> sequence = RandomSequence(seed, 41);
    const std::vector<DrawnPuff> puffs = CapturePuffs();
    EXPECT_EQ(NextRandom(), sequence[40]) << "40 numbers per call";
    ASSERT_EQ(puffs.size(), 20u) << "every puff is drawn, empty ones too";
    const double pixelsPerUnit = 512.0 / (99.0 * std::tan(50.0 * M_PI / 180.0) * 4.0 / 3.0);
    int tilted = 0, empty = 0;
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(testing::Message() << "puff " << i);
        const int half = sequence[2 * (i - 1)] % 10, tilt = sequence[2 * (i - 1) + 1] % 2;
        EXPECT_NEAR(puffs[i - 1].width, 2 * half * pixelsPerUnit, 0.6);
        if (half > 0) {
            EXPECT_EQ(puffs[i - 1].tilted, tilt == 1);
            EXPECT_NEAR(puffs[i - 1].eyeDistance, 99.0, 0.5);
        }
        tilted += tilt;
        empty += half == 0;
    }
    EXPECT_GT(tilted, 0);
    EXPECT_LT(tilted, 20);
    EXPECT_GE(empty, 2);
}

TEST_F(SmokePuffTest, LeavesBlendingOffTheIdentityAndTheRestAsFound) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    for (bool blend : {false, true}) {
        for (bool depth : {false, true}) {
            SCOPED_TRACE(testing::Message() << "blend " << blend << " depth test " << depth);
            blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            glBindTexture(GL_TEXTURE_2D, texture);
            glShadeModel(GL_FLAT);
            glFogf(GL_FOG_DENSITY, 0.02f);
            glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glLoadIdentity();
            glTranslatef(1, 2, 3);
            DrawSmokePuffs();
            EXPECT_FALSE(glIsEnabled(GL_BLEND));
            EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, depth);
            GLint shade = 0, bound = 0, source = 0, destination = 0, stack = 0;
            glGetIntegerv(GL_SHADE_MODEL, &shade);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            glGetIntegerv(GL_BLEND_SRC, &source);
            glGetIntegerv(GL_BLEND_DST, &destination);
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stack);
            EXPECT_EQ(shade, GL_FLAT);
            EXPECT_EQ(static_cast<GLuint>(bound), texture);
            EXPECT_EQ(source, GL_SRC_ALPHA);
            EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
            EXPECT_EQ(stack, 1);
            GLfloat density = 0, colour[4] = {}, m[16] = {};
            glGetFloatv(GL_FOG_DENSITY, &density);
            glGetFloatv(GL_CURRENT_COLOR, colour);
            glGetFloatv(GL_MODELVIEW_MATRIX, m);
            EXPECT_FLOAT_EQ(density, 0.02f);
            EXPECT_FLOAT_EQ(colour[1], 0.3f);
            // The identity loaded at the start is not saved: it is what the
            // caller gets back.
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
            EXPECT_EQ(glGetError(), GL_NO_ERROR);
        }
    }
    glDeleteTextures(1, &texture);
}

class SmokePicturesTest : public SmokePuffTest {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        CreateSceneTextures();
    }
};

TEST_F(SmokePicturesTest, PuffsAreAddedAndNeverDarkenTheFrame) {
    ASSERT_NE(SmokeTexture, 0u);
    glClearColor(0.3f, 0.2f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const uint32_t background = TestFramePixel(ReadTestFrame(), 0, 0);
    // Close enough that the puffs cover much of the screen.
    for (int i = 1; i <= 20; ++i)
        SmokePuffs[i].z = static_cast<float>(-8 - i);
    DrawSmokePuffs();
    const TestFrame frame = ReadTestFrame();
    int brighter = 0;
    for (int y = 0; y < TestFrameHeight; y += 3)
        for (int x = 0; x < TestFrameWidth; x += 3) {
            const uint32_t p = TestFramePixel(frame, x, y);
            for (int shift : {24, 16, 8})
                ASSERT_GE((p >> shift) & 0xFF, (background >> shift) & 0xFF) << x << "," << y;
            // Grey smoke adds about the same to every channel.
            const int dr =
                static_cast<int>((p >> 24) & 0xFF) - static_cast<int>((background >> 24) & 0xFF);
            const int dg =
                static_cast<int>((p >> 16) & 0xFF) - static_cast<int>((background >> 16) & 0xFF);
            if (dr > 20 && dg > 20) ++brighter;
        }
    EXPECT_GT(brighter, 500);
}

// Twenty puffs near the eye, where they fill the screen, drawn once; the
// same random numbers and places on every call.
TestFrame NearPuffsFrame(bool crop, unsigned seed) {
    SeedRandom(seed);
    for (int i = 1; i <= 20; ++i) {
        SmokePuffs[i].x = static_cast<float>(i % 8 - 4);
        SmokePuffs[i].y = static_cast<float>(i % 5 - 2);
        SmokePuffs[i].z = static_cast<float>(-4 - i);
    }
    SmokeCropNearPuffs = crop;
    glClear(GL_COLOR_BUFFER_BIT);
    DrawSmokePuffs();
    SmokeCropNearPuffs = true;
    return ReadTestFrame();
}

// Pixels that differ between two frames, and the largest difference.
std::pair<size_t, int> FrameDifference(const TestFrame& a, const TestFrame& b) {
    size_t differing = 0;
    int largest = 0;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        int most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        differing += most > 0;
        largest = std::max(largest, most);
    }
    return {differing, largest};
}

TEST_F(SmokePicturesTest, ThePictureIsBlackOutsideThePartTheNearPuffsShow) {
    // As the show samples it (plain) and as it is made (compressed): not one
    // texel of light outside the part, in the first two levels, which are
    // all a near puff samples.
    ASSERT_NE(SmokeTexture, 0u);
    const GLuint plain = CreateTextureFromMemory(SmokePicture, SmokePictureSize);
    const GLuint compressed = CreateTextureFromMemory(SmokePicture, SmokePictureSize);
    ASSERT_TRUE(StoreTexturePlain(plain));
    for (GLuint texture : {plain, compressed}) {
        glBindTexture(GL_TEXTURE_2D, texture);
        for (int level : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "texture " << texture << " level " << level);
            GLint w = 0, h = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
            ASSERT_EQ(w, 512 >> level);
            ASSERT_EQ(h, 512 >> level);
            std::vector<unsigned char> texels(static_cast<size_t>(w) * h * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            int lit = 0, litOutside = 0;
            for (int t = 0; t < h; ++t)
                for (int s = 0; s < w; ++s) {
                    const unsigned char* p = &texels[(static_cast<size_t>(t) * w + s) * 4];
                    const bool light = p[0] || p[1] || p[2];
                    // The texel's middle inside the part.
                    const double ms = (s + 0.5) / w, mt = (t + 0.5) / h;
                    const bool inside = ms > SmokeCropS0 && ms < SmokeCropS1 && mt > SmokeCropT0 &&
                                        mt < SmokeCropT1;
                    lit += light;
                    litOutside += light && !inside;
                }
            EXPECT_GT(lit, w * h / 10);
            EXPECT_EQ(litOutside, 0);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &plain);
    glDeleteTextures(1, &compressed);
}

TEST_F(SmokePicturesTest, NearPuffsDrawnOverThePuffAloneAddTheSameLight) {
    ASSERT_NE(SmokeTexture, 0u);
    glClearColor(0, 0, 0, 1);
    for (unsigned seed : {1u, 7u, 1234u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const TestFrame whole = NearPuffsFrame(false, seed);
        const TestFrame part = NearPuffsFrame(true, seed);
        // The same texels added where the square and its part overlap; the
        // renderer interpolates the part's texture coordinates from other
        // corners, which may round a few pixels in ten thousand one level
        // apart. Light missing from a part too small would be missing in
        // thousands, and by more.
        const auto [differing, largest] = FrameDifference(whole, part);
        EXPECT_LE(differing, whole.rgba.size() / 4 / 2000);
        EXPECT_LE(largest, 1);
    }

    // A picture with light everywhere shows the near puffs are drawn smaller.
    std::vector<unsigned char> white(64 * 64 * 3, 255);
    GLuint lit = 0;
    glGenTextures(1, &lit);
    glBindTexture(GL_TEXTURE_2D, lit);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, white.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    const TextureId saved = SmokeTexture;
    SmokeTexture = lit;
    glClearColor(0, 0, 0, 1);
    const auto [differing, largest] =
        FrameDifference(NearPuffsFrame(false, 1), NearPuffsFrame(true, 1));
    SmokeTexture = saved;
    glDeleteTextures(1, &lit);
    EXPECT_GT(differing, 10000u);
    EXPECT_GT(largest, 100);
}

// For looking at: the smoke on black as over the zoom, and over the globe as
// in order 9 rows 6 to 8.
TEST_F(SmokePicturesTest, PicturesForReview) {
    glClearColor(0, 0, 0, 1);
    for (int call = 1; call <= 120; ++call) {
        glClear(GL_COLOR_BUFFER_BIT);
        DrawSmokePuffs();
        if (call == 1 || call == 60 || call == 120) {
            char name[64];
            std::snprintf(name, sizeof name, "smoke_%03d.png", call);
            EXPECT_TRUE(WriteTestFramePng(ReadTestFrame(), TestOutputPath(name)));
        }
    }
    ResetPointField(2);
    VehicleDepth = 0.9f;
    glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    for (int call = 1; call <= 3; ++call) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawGlobeScene();
        DrawSmokePuffs();
    }
    EXPECT_TRUE(WriteTestFramePng(ReadTestFrame(), TestOutputPath("smoke_over_globe.png")));
}

} // namespace
