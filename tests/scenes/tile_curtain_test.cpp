// The tile curtain in a real OpenGL context: the layout of the reset, the
// values one draw moves (tiles, twist, camera target, speed, spin), the
// matrix and render state it leaves, and the checkerboard it puts on screen.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scenes/sphere_swarm.h"
#include "scenes/tile_curtain.h"
#include "tests/scenes/scene_test_support.h"
#include "tests/support/gl_test_context.h"

namespace {

struct Matrix {
    GLfloat m[16];
};

Matrix CurrentModelview() {
    Matrix r;
    glGetFloatv(GL_MODELVIEW_MATRIX, r.m);
    return r;
}

// What the curtain's camera and a pile of turns about (0, 1, 1) come to,
// worked out by GL itself on a spare stack entry.
Matrix LookAlongWall(double lookY, double turnDegrees) {
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(10, 10, 0, 10, lookY, 5, 0, 1, 0);
    if (turnDegrees != 0) glRotated(turnDegrees, 0, 1, 1);
    Matrix r = CurrentModelview();
    glPopMatrix();
    return r;
}

void ExpectMatrixNear(const Matrix& actual, const Matrix& expected, double tolerance) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

class TileCurtainTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        SetShowRenderState();
        ResetTileCurtain();
        for (float& angle : TwistAngles)
            angle = 0;
        CurtainTwist = 10.0f;
        CurtainLookY = 10.0f;
        CurtainBreakup = 0;
        FieldSpeed = 0.506f;
        SwarmAngle = 0;
    }
};

TEST_F(TileCurtainTest, ResetLaysOutFiveColumnsInACheckerboardColumnByColumn) {
    struct Column {
        float x;
        float firstY;
        int tiles;
    };
    // The toggle runs on across columns, so they start on alternate rows.
    const Column columns[] = {{11, 3, 30}, {13, 1, 31}, {15, 3, 30}, {17, 1, 31}, {19, 3, 30}};
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(testing::Message() << "reset " << pass);
        // Whatever was there before, and a sentinel just past the last tile.
        for (int i = 0; i < TileSlots; ++i)
            TileX[i] = TileY[i] = TileZ[i] = -1234.0f;
        ResetTileCurtain();
        int slot = 1;
        for (const Column& column : columns) {
            for (int k = 0; k < column.tiles; ++k, ++slot) {
                SCOPED_TRACE(testing::Message() << "slot " << slot);
                EXPECT_EQ(TileX[slot], column.x);
                EXPECT_EQ(TileY[slot], column.firstY + 4 * k);
                EXPECT_EQ(TileZ[slot], 20.0f);
            }
        }
        EXPECT_EQ(slot, 153);
        EXPECT_EQ(TileX[0], -1234.0f) << "slot 0 is never used";
        EXPECT_EQ(TileX[153], -1234.0f) << "only 152 tiles";
        EXPECT_EQ(TileY[153], -1234.0f);
    }
}

TEST_F(TileCurtainTest, TileFallsBySpeedAndReentersAtTheTopUnlessBrokenUp) {
    struct Case {
        float breakup;
        float before;
        float after;
    };
    const Case cases[] = {
        {0.0f, 10.0f, 9.5f},    {0.0f, -59.0f, -59.5f}, {0.0f, -59.5f, 60.0f}, // exactly -60
        {0.0f, -59.7f, 60.0f},  {0.5f, -59.5f, 60.0f},  {0.999f, -59.5f, 60.0f},
        {1.0f, -59.5f, -60.0f}, {1.0f, -70.0f, -70.5f}, {1.0f, 60.0f, 59.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "breakup " << c.breakup << " y " << c.before);
        ResetTileCurtain();
        CurtainBreakup = c.breakup;
        FieldSpeed = 0.5f;
        TileY[77] = c.before;
        DrawTileCurtain();
        EXPECT_EQ(TileY[77], c.after);
        // Its neighbours fell by the same speed.
        EXPECT_EQ(TileY[76], 59.0f - 0.5f);
        EXPECT_EQ(TileX[77], 15.0f) << "x never moves";
        EXPECT_EQ(TileZ[77], 20.0f) << "z never moves";
    }
}

TEST_F(TileCurtainTest, SpeedIsRaisedOnlyWhenAtMostATenthAfterTheFall) {
    struct Case {
        float before;
        float after;
    };
    // The compare is against the double 0.1: the float 0.1 lies just above it.
    const Case cases[] = {{0.506f, 0.506f}, {0.1f, 0.1f}, {0.0999f, 0.2999f},
                          {0.05f, 0.25f},   {0.0f, 0.2f}, {-0.3f, -0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.before);
        ResetTileCurtain();
        FieldSpeed = c.before;
        DrawTileCurtain();
        EXPECT_FLOAT_EQ(FieldSpeed, c.after);
        // The tiles fell by the speed the call started with.
        EXPECT_EQ(TileY[1], 3.0f - c.before);
        EXPECT_EQ(TileY[152], 119.0f - c.before);
    }
}

TEST_F(TileCurtainTest, TwistRunsOutInFiveHundredAndFortyEightCalls) {
    CurtainTwist = 10.0f;
    DrawTileCurtain();
    // 152 steps of 0.00012, each rounded to float (10 - 0.01824 = 9.98176
    // in decimal; the roundings take off another 0.00002).
    EXPECT_GT(CurtainTwist, 9.9817f);
    EXPECT_LT(CurtainTwist, 9.9818f);
    // The swarm's angle holds the twist of the last tile, before its step.
    EXPECT_NEAR(SwarmAngle - CurtainTwist, 0.00012, 1e-6);
    EXPECT_EQ(CurtainLookY, 10.0f) << "the camera target waits for the flat wall";

    int calls = 1;
    while (CurtainTwist > 0 && calls < 1000) {
        DrawTileCurtain();
        ++calls;
    }
    EXPECT_EQ(calls, 548);
    // It stops a hair below zero, mid-frame, and stays there.
    EXPECT_LT(CurtainTwist, 0.0f);
    EXPECT_GT(CurtainTwist, -0.00012f);
    const float left = CurtainTwist;
    EXPECT_EQ(CurtainLookY, 10.0f) << "this call still looked straight along the wall";
    DrawTileCurtain();
    EXPECT_EQ(CurtainTwist, left);
    EXPECT_EQ(SwarmAngle, static_cast<double>(left));
    EXPECT_FLOAT_EQ(CurtainLookY, 10.1f);
}

TEST_F(TileCurtainTest, CameraTargetClimbsATenthPerCallOnceFlatUpToJustAboveForty) {
    struct Case {
        float twist;
        float lookBefore;
        float lookAfter;
    };
    const Case cases[] = {
        {10.0f, 10.0f, 10.0f},     {0.00001f, 10.0f, 10.0f}, {0.0f, 10.0f, 10.1f},
        {-0.00005f, 25.0f, 25.1f}, {0.0f, 40.0f, 40.1f},     {0.0f, 40.05f, 40.05f},
        {0.0f, 39.95f, 40.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "twist " << c.twist << " look " << c.lookBefore);
        CurtainTwist = c.twist;
        CurtainLookY = c.lookBefore;
        DrawTileCurtain();
        EXPECT_FLOAT_EQ(CurtainLookY, c.lookAfter);
    }
    // From 10 it passes 40 after 301 calls and stops there.
    CurtainTwist = 0;
    CurtainLookY = 10.0f;
    for (int k = 0; k < 400; ++k)
        DrawTileCurtain();
    EXPECT_GT(CurtainLookY, 40.0f);
    EXPECT_LT(CurtainLookY, 40.11f);
}

TEST_F(TileCurtainTest, ZeroTwistLooksUpTheWallWithoutAnyTurn) {
    CurtainTwist = 0;
    CurtainLookY = 17.0f;
    SwarmAngle = 123.0;
    DrawTileCurtain();
    EXPECT_EQ(CurtainTwist, 0.0f) << "no step below zero";
    EXPECT_EQ(SwarmAngle, 0.0);
    // The matrix is left as the camera set it (the looked-at height before
    // its climb), with no turn piled on.
    ExpectMatrixNear(CurrentModelview(), LookAlongWall(17.0, 0), 1e-5);
}

TEST_F(TileCurtainTest, TurnsPileUpInTheMatrixLeftBehind) {
    // Twisted: the camera looks straight along and every tile leaves its
    // twist in the matrix, 10 degrees less a little each time.
    CurtainTwist = 10.0f;
    DrawTileCurtain();
    const double twistSum = 152 * 10.0 - 0.00012 * 152 * 151 / 2;
    ExpectMatrixNear(CurrentModelview(), LookAlongWall(10.0, twistSum), 2e-4);

    // Broken up and flat: each tile's own spin grows by 0.005 and is left
    // in the matrix too.
    CurtainTwist = 0;
    CurtainLookY = 20.0f;
    CurtainBreakup = 1.0f;
    for (int i = 1; i <= 152; ++i)
        TwistAngles[i] = static_cast<float>(i);
    TwistAngles[153] = 99.0f;
    DrawTileCurtain();
    double spinSum = 0;
    for (int i = 1; i <= 152; ++i) {
        EXPECT_FLOAT_EQ(TwistAngles[i], i + 0.005f) << "tile " << i;
        spinSum += TwistAngles[i];
    }
    EXPECT_EQ(TwistAngles[153], 99.0f) << "only the 152 tiles spin";
    ExpectMatrixNear(CurrentModelview(), LookAlongWall(20.0, spinSum), 2e-4);

    // Not broken up (0.5 is not 1): the spins stay.
    CurtainBreakup = 0.5f;
    DrawTileCurtain();
    EXPECT_FLOAT_EQ(TwistAngles[1], 1.005f);
    EXPECT_FLOAT_EQ(TwistAngles[152], 152.005f);
}

TEST_F(TileCurtainTest, SwarmAngleAtOrAbove360IsClearedAtTheEnd) {
    struct Case {
        float twist;
        bool cleared;
    };
    // The swarm's angle ends up with the last tile's twist, 151 steps below
    // the starting one: 360.02 still ends above 360, 360.01 just below.
    const Case cases[] = {{400.0f, true}, {360.02f, true}, {360.01f, false}, {300.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "twist " << c.twist);
        CurtainTwist = c.twist;
        DrawTileCurtain();
        if (c.cleared)
            EXPECT_EQ(SwarmAngle, 0.0);
        else
            EXPECT_NEAR(SwarmAngle, c.twist - 151 * 0.00012, 1e-3);
    }
}

TEST_F(TileCurtainTest, LeavesEveryAttributeAsFoundAndNoError) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (bool blend : {false, true}) {
        for (bool depth : {false, true}) {
            SCOPED_TRACE(testing::Message() << "blend " << blend << " depth test " << depth);
            blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            glFogf(GL_FOG_DENSITY, 0.3f);
            glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
            glBlendFunc(GL_ONE, GL_ZERO);
            DrawTileCurtain();
            EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, blend);
            EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, depth);
            GLfloat density = 0, colour[4] = {};
            glGetFloatv(GL_FOG_DENSITY, &density);
            glGetFloatv(GL_CURRENT_COLOR, colour);
            EXPECT_FLOAT_EQ(density, 0.3f);
            EXPECT_FLOAT_EQ(colour[0], 0.2f);
            EXPECT_FLOAT_EQ(colour[3], 0.5f);
            GLint bound = 0, source = 0, matrixMode = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            glGetIntegerv(GL_BLEND_SRC, &source);
            glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
            EXPECT_EQ(static_cast<GLuint>(bound), texture);
            EXPECT_EQ(source, GL_ONE);
            EXPECT_EQ(matrixMode, GL_MODELVIEW);
            GLint depthOfStack = 0;
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthOfStack);
            EXPECT_EQ(depthOfStack, 1);
            EXPECT_EQ(glGetError(), GL_NO_ERROR);
        }
    }
    glDeleteTextures(1, &texture);
}

// Where a point of the flat wall lands on screen, looking along +z from
// (10, 10, 0): screen right is world -x, and the tile faces are 4 units away.
int ScreenColumn(double worldX) {
    const double halfWidth = 4.0 * std::tan(50.0 * M_PI / 180.0) * 4.0 / 3.0;
    return static_cast<int>(std::lround(512.0 * (1.0 - (worldX - 10.0) / halfWidth)));
}
int ScreenRow(double worldY) {
    const double halfHeight = 4.0 * std::tan(50.0 * M_PI / 180.0);
    return static_cast<int>(std::lround(384.0 * (1.0 - (worldY - 10.0) / halfHeight)));
}

TEST_F(TileCurtainTest, FlatWallShowsAPaleCheckerboardOfTouchingColumns) {
    CurtainTwist = 0;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawTileCurtain();
    const TestFrame frame = ReadTestFrame();
    // Tiles of x = 11, 15, 19 sit at y = 3, 7, 11, ... (drawn at y - 10 + ...)
    // and those of x = 13, 17 at 1, 5, 9, ...: on screen the wall columns are
    // at world x 6 to 14 and each cell is lit or dark in turn.
    int lit = 0, dark = 0;
    for (int column = 0; column < 5; ++column) {
        const double x = 6.0 + 2.0 * column;
        const double firstY = (column % 2 == 0) ? -7.0 : -9.0;
        for (double y = firstY; y < 20; y += 2.0) {
            const int px = ScreenColumn(x), py = ScreenRow(y);
            if (py < 10 || py > 757) continue;
            const bool tile = std::fmod(y - firstY, 4.0) == 0;
            const uint32_t pixel = TestFramePixel(frame, px, py);
            SCOPED_TRACE(testing::Message() << "wall x " << x << " y " << y);
            if (tile) {
                // (0.97, 1, 1) added on black.
                EXPECT_NEAR(static_cast<int>(pixel >> 24), 247, 2);
                EXPECT_EQ((pixel >> 16) & 0xFF, 255u);
                EXPECT_EQ((pixel >> 8) & 0xFF, 255u);
                ++lit;
            } else {
                EXPECT_EQ(pixel >> 8, 0u);
                ++dark;
            }
        }
    }
    EXPECT_GE(lit, 10);
    EXPECT_GE(dark, 10);
    WriteTestFramePng(frame, TestOutputPath("tile_curtain_flat.png"));
}

// The curtain as the show draws it over the order's purple clear, for
// looking at: first frame (wound up), half way, flat with the camera tilting,
// and broken up and spinning.
TEST_F(TileCurtainTest, PicturesForReview) {
    struct Shot {
        int frame;
        const char* name;
    };
    const Shot shots[] = {{1, "tile_curtain_0001.png"},
                          {280, "tile_curtain_0280.png"},
                          {700, "tile_curtain_0700.png"},
                          {810, "tile_curtain_0810_broken.png"},
                          {850, "tile_curtain_0850_broken.png"}};
    int drawn = 0;
    for (const Shot& shot : shots) {
        while (drawn < shot.frame) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (drawn == 800) CurtainBreakup = 1.0f;
            DrawTileCurtain();
            ++drawn;
        }
        EXPECT_TRUE(WriteTestFramePng(ReadTestFrame(), TestOutputPath(shot.name)));
    }
}

} // namespace
