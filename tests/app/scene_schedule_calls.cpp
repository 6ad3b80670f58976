// The scene schedule on its own: every scene routine is replaced by a stand-in
// that writes its call into a log, and the song position is whatever the test
// hands the schedule, so each check can be seen to hold exactly at its orders
// and rows, in its order, with the shared values it moves.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/scene_schedule.h"
#include "app/song_position.h"
#include "build_settings.h"
#include "scenes/aerial_zoom.h"
#include "scenes/film_strip.h"
#include "scenes/globe.h"
#include "scenes/head_grid.h"
#include "scenes/letterbox.h"
#include "scenes/logo.h"
#include "scenes/point_field.h"
#include "scenes/point_spiral.h"
#include "scenes/point_word.h"
#include "scenes/rickshaw.h"
#include "scenes/skybox.h"
#include "scenes/smoke_puffs.h"
#include "scenes/sphere_swarm.h"
#include "scenes/tile_curtain.h"
#include "scenes/tunnel.h"
#include "tests/support/gl_test_context.h"
#include "app/demo_stage.h"
#include "text/glyph_text.h"
#include "text/scroller.h"
#include "text/title_lines.h"

namespace {
std::vector<std::string> Calls;

// The expected strings depend on %g, which keeps six significant digits and drops trailing zeros:
// 1.0f prints as 1, and a float sum close to 38.05 prints as 38.05 with no rounding tail.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
void Log(const std::string& call) {
    Calls.push_back(call);
}
} // namespace

// The shared values the schedule moves, and the loop's quit flag.
int QuitFlag = 0;
float SceneDepth = 0;
float VehicleDepth = 50.0f;
float CurtainBreakup = 0;

// Stand-ins for the scene routines.
void DrawSkybox() {
    Log("skybox");
}
void ResetPointField(int mode) {
    Log("reset field " + Number(mode));
}
void DrawPointField(int mode) {
    Log("field " + Number(mode));
}
void DrawPointSpiral() {
    Log("spiral");
}
void DrawSphereSwarm(int mode) {
    Log("swarm " + Number(mode));
}
void DrawTileCurtain() {
    Log("curtain");
}
void DrawPointWord() {
    Log("point word");
}
void DrawGlobeScene() {
    Log("globe");
}
// The narrowing only changes what the scissor lets through, which these
// stand-ins do not draw.
RowsBetweenBars::RowsBetweenBars() {}
RowsBetweenBars::~RowsBetweenBars() {}
void DrawLetterbox(int mode) {
    Log("letterbox " + Number(mode));
}
void DrawLogo(float variant) {
    Log("logo " + Number(variant));
}
void DrawRickshaw(float mode) {
    Log("rickshaw " + Number(mode));
}
void DrawSmokePuffs() {
    Log("smoke");
}
// SceneDepth is logged as it stands at the moment of the call. Order 9 moves it several times
// within one frame, so its value after the frame could not show at which step a picture was drawn.
void DrawAerialFar(float depthOffset) {
    Log("far " + Number(depthOffset) + " at " + Number(SceneDepth));
}
void DrawAerialNear(float depthOffset, int level) {
    Log("near " + Number(depthOffset) + " " + Number(level) + " at " + Number(SceneDepth));
}
void DrawTunnel(int withGlow) {
    Log("tunnel " + Number(withGlow));
}
void DrawHeadGrid(float depth) {
    Log("head grid " + Number(depth));
}
void DrawFilmStrip(float x) {
    Log("film " + Number(x));
}
void DrawScroller() {
    Log("scroller");
}
void DrawSpacedTitle(const char* text, float speed, int fog) {
    Log("title '" + std::string(text) + "' " + Number(speed) + " " + Number(fog));
}
void DrawWobblyWord(const char* text, float depth, float resetMode, float xOffset, float yOffset) {
    Log("wobbly '" + std::string(text) + "' " + Number(depth) + " " + Number(resetMode) + " " +
        Number(xOffset) + " " + Number(yOffset));
}
// The invitation test takes this entry apart again, relying on the quote and space after the text
// and on column, row and depth coming last. A change of format here has to be made there too.
void DrawTextLine(const char* text, float column, float row, float depth) {
    Log("line '" + std::string(text) + "' " + Number(column) + " " + Number(row) + " " +
        Number(depth));
}
// What the stage hands the picture font.
float TextLineColour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
bool StoreGlyphsPlain = false;

namespace {

// The schedule keeps its movements in globals and sets the clear colour through OpenGL, so each
// test needs a current context and the same starting values, whatever test ran before it.
class Schedule : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext(64, 64)) << TestGlContextError();
        Calls.clear();
        QuitFlag = 0;
        SceneDepth = 0;
        VehicleDepth = 50.0f;
        CurtainBreakup = 0;
        InviteScroll = 0;
        ListSlide = 38.0f;
        SetDemoStage(MusicStage);
    }
    // Runs one frame and returns a copy of its log, which a later call leaves untouched. Only the
    // log is cleared: SceneDepth and the other shared values carry over, so repeated calls play
    // successive frames.
    static std::vector<std::string> Frame(int order, int row) {
        Calls.clear();
        RunSceneSchedule(order, row);
        return Calls;
    }
    static std::vector<float> ClearColour() {
        float colour[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
        return {colour[0], colour[1], colour[2], colour[3]};
    }
};

using Calls_ = std::vector<std::string>;

TEST_F(Schedule, NothingHoldsBeforeTheFirstPositionRead) {
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(Frame(NoSongPosition, NoSongPosition), Calls_{});
    EXPECT_EQ(QuitFlag, 0);
    EXPECT_EQ(DemoStage, 0);
    EXPECT_EQ(ClearColour(), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // Past the last order nothing is drawn either.
    EXPECT_EQ(Frame(28, 0), Calls_{});
}

// Each order's frame, at the rows where its checks change, in the order the
// routines are called. SceneDepth is 0 and VehicleDepth 50 before each frame.
TEST_F(Schedule, EachCheckDrawsItsSceneAtItsOrdersAndRows) {
    struct Case {
        int order, row;
        Calls_ calls;
    };
    // Neighbouring rows stand on both sides of a limit: in order 5 the rickshaw is missing at row
    // 34 and there at row 35. Whole lists are compared, so a missing, extra or misplaced call
    // fails. Order 14 expects the letterbox twice, before the scroller and again after the logo.
    const Case cases[] = {
        {0, 0, {"skybox", "field 1", "title ' # v o r t a k ' 0.04 1"}},
        {0, 29, {"skybox", "field 1", "title ' # v o r t a k ' 0.04 1"}},
        {0, 30, {"skybox", "field 1", "title ' p r o u d l y  p r e s e n t s ' 0.04 1"}},
        {1, 29, {"skybox", "field 1", "title ' a n  i n v i t a t i o n ' 0.04 1"}},
        {1, 30, {"skybox", "field 1", "title ' f o r ' 0.04 1"}},
        {2, 11, {"skybox", "field 1", "line 'ale ' -24 10 -10"}},
        {2, 12, {"skybox", "field 1", "line 'fest ' -3 0 -2"}},
        {2, 24, {"skybox", "field 1", "line 'one ' 1 0 -2"}},
        {2, 36, {"skybox", "field 1", "line 'alefest one ' -5 0 -3"}},
        {3,
         0,
         {"skybox", "field 1", "line 'alefest one ' -5 0 -3", "line 'meeting party ! ' -6 -2 -10"}},
        // The list's first frame: the slide has gone from 38 to 34.
        {4,
         0,
         {"swarm 1", "line '-1st time in paris ' 15 10 -15",
          "line '-a full afternoon event !!! ' 15 5 -15", "line '-friendly atmosphere ' 15 0 -15",
          "line '-lot of beers ' 15 -5 -15",
          "line '-and goat milk thanks to tarvel :) ' 15 -10 -15", "letterbox 1", "scroller",
          "logo 1"}},
        {5,
         0,
         {"reset field 2", "field 2", "curtain",
          "title 'b e  t h e r e  i f  y o u  d a r e' 0.025 0", "letterbox 1", "scroller",
          "logo 2"}},
        {5,
         34,
         {"field 2", "curtain", "title 'b e  t h e r e  i f  y o u  d a r e' 0.025 0",
          "letterbox 1", "scroller", "logo 2"}},
        {5,
         35,
         {"field 2", "curtain", "title 'b e  t h e r e  i f  y o u  d a r e' 0.025 0", "rickshaw 1",
          "letterbox 1", "scroller", "logo 2"}},
        {6,
         0,
         {"field 2", "curtain", "title 'b e  t h e r e  i f  y o u  d a r e' 0.025 0", "spiral",
          "rickshaw 1", "letterbox 1", "scroller", "logo 3"}},
        {7,
         30,
         {"field 2", "curtain", "title 'b e  t h e r e  i f  y o u  d a r e' 0.025 0", "spiral",
          "rickshaw 1", "letterbox 1", "scroller", "logo 4"}},
        {7,
         31,
         {"field 2", "curtain", "title 'b e  t h e r e  i f  y o u  d a r e' 0.025 0", "spiral",
          "rickshaw 2", "letterbox 1", "scroller", "logo 4"}},
        {7,
         45,
         {"field 2", "curtain", "title 'b e  t h e r e  i f  y o u  d a r e' 0.025 0", "spiral",
          "letterbox 1", "scroller", "logo 4"}},
        {7,
         46,
         {"field 2", "curtain", "title 'b e  t h e r e  i f  y o u  d a r e' 0.025 0", "spiral",
          "globe", "letterbox 1", "scroller", "logo 4"}},
        {8, 0, {"globe", "letterbox 1", "scroller", "logo 5"}},
        {9, 0, {"globe", "wobbly 'waaa ' 0 0 -0.5 0.8", "letterbox 1", "scroller", "logo 0"}},
        {9,
         6,
         {"globe", "smoke", "wobbly 'waaa ' 0 0 -0.5 0.8", "letterbox 1", "scroller", "logo 0"}},
        {9, 9, {"globe", "wobbly 'waaa ' 0 0 -0.5 0.8", "letterbox 1", "scroller", "logo 0"}},
        {9,
         14,
         {"globe", "far -17 at 30.15", "smoke", "wobbly 'waaa ' 0 0 -0.5 0.8", "letterbox 1",
          "scroller", "logo 0"}},
        {10,
         0,
         {"field 3", "line '             join us                ' -16.3 5 -10", "letterbox 1",
          "scroller", "logo 1"}},
        {12,
         56,
         {"tunnel 0", "line '     and you will talk about ... ' -23 5 -10",
          "line '                 ...effects... ' -23 -5 -10", "letterbox 1", "scroller",
          "logo 1"}},
        {12,
         57,
         {"tunnel 1", "line '     and you will talk about ... ' -23 5 -10",
          "line '                 ...effects... ' -23 -5 -10", "letterbox 1", "scroller",
          "logo 1"}},
        {13,
         0,
         {"field 3", "head grid 2", "line 'a r t s' -3.5 0 -27", "letterbox 1", "scroller",
          "logo 1"}},
        {14,
         0,
         {"field 3", "film 0", "line 'a n i m a t i o n s ' -10 0 -27", "letterbox 1", "scroller",
          "logo 1", "letterbox 1"}},
        {26,
         0,
         {"line 'syntax error line 3005   ' -48 22 -20",
          "line 'line 3005:print 3drotativecube,1,1,0    ' -48 21 -20",
          "line 'cannot divide by 0    ' -48 20 -20"}},
        {27, 0, {}},
    };
    for (const Case& c : cases) {
        // The cases are not successive frames, so what one moved must not reach the next. With
        // ListSlide back at 38, order 4 takes it to 34 and draws at column 34 - 19 = 15. Order 9
        // at row 14 sets SceneDepth to 30 and adds 0.15 before the far picture, hence 30.15.
        SceneDepth = 0;
        VehicleDepth = 50.0f;
        ListSlide = 38.0f;
        EXPECT_EQ(Frame(c.order, c.row), c.calls) << "order " << c.order << " row " << c.row;
    }
}

TEST_F(Schedule, ClearColoursFollowTheOrders) {
    struct Case {
        int order, row;
        std::vector<float> colour;
    };
    const Case cases[] = {
        {9, 14, {0, 0, 0, 1}},          {10, 0, {0.1f, 0, 0.1f, 0.9f}}, {12, 0, {0, 0, 0, 1}},
        {15, 0, {0.1f, 0, 0.1f, 0.9f}}, {26, 0, {0, 0.1f, 0, 0}},
    };
    for (const Case& c : cases) {
        glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        SceneDepth = 0;
        Frame(c.order, c.row);
        EXPECT_EQ(ClearColour(), c.colour) << "order " << c.order;
    }
    // Orders that set none leave the colour alone.
    for (int order : {0, 4, 8, 13, 14}) {
        glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        Frame(order, 0);
        EXPECT_EQ(ClearColour(), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f})) << "order " << order;
    }
}

// Each frame of order 4 takes 4 off ListSlide until it reaches -2: from 38 that is 40 / 4 = 10
// frames. Two more frames are run to see that it stays there.
TEST_F(Schedule, ThePartyListSlidesInInTenFramesAndRests) {
    std::vector<float> slide;
    for (int frame = 0; frame < 12; ++frame) {
        Frame(4, frame);
        slide.push_back(ListSlide);
    }
    EXPECT_EQ(slide, (std::vector<float>{34, 30, 26, 22, 18, 14, 10, 6, 2, -2, -2, -2}));
    EXPECT_EQ(Calls[1], "line '-1st time in paris ' -21 10 -15");
}

// Rows 0 to 23 leave SceneDepth at 0, rows 24 to 35 take it to -12, and rows 36 to 59 bring it
// back to 0. Each frame builds on the one before, so the rows have to be run in turn.
TEST_F(Schedule, TheNameMovesAwayAndComesBackInOrderThree) {
    for (int row = 0; row < 24; ++row)
        Frame(3, row);
    EXPECT_EQ(SceneDepth, 0);
    for (int row = 24; row < 36; ++row)
        Frame(3, row);
    EXPECT_EQ(SceneDepth, -12);
    for (int row = 36; row < 60; ++row)
        Frame(3, row);
    EXPECT_EQ(SceneDepth, 0);
    EXPECT_EQ(Calls[2], "line 'alefest one ' -5 0 -3.5");
    // Order 2's last line stands at the same place.
    EXPECT_EQ(Frame(2, 40)[2], "line 'alefest one ' -5 0 -3");
}

// CurtainBreakup goes from 0 to 1 at row 31, the same row at which the rickshaw's mode changes to
// 2. The climb of VehicleDepth adds 1 a frame and runs across the change of order.
TEST_F(Schedule, TheRickshawsLastRowsBreakTheCurtainAndTheGlobeBringsTheRickshawBack) {
    Frame(7, 30);
    EXPECT_EQ(CurtainBreakup, 0);
    Frame(7, 31);
    EXPECT_EQ(CurtainBreakup, 1.0f);
    // The rickshaw left far ahead; from row 46 on it climbs back while it is 0 or less.
    VehicleDepth = -3.5f;
    std::vector<float> depth;
    for (int frame = 0; frame < 3; ++frame) {
        Frame(7, 46 + frame);
        depth.push_back(VehicleDepth);
    }
    // Order 8 takes over at -0.5, which is still 0 or less, so its first frame adds 1 once more
    // and gives 0.5. Being above 0, that value then rests, in order 9 as well.
    for (int frame = 0; frame < 3; ++frame) {
        Frame(8, frame);
        depth.push_back(VehicleDepth);
    }
    Frame(9, 0);
    depth.push_back(VehicleDepth);
    EXPECT_EQ(depth, (std::vector<float>{-2.5f, -1.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f}));
    // Orders 5 to 7 leave SceneDepth at 0 whatever it was.
    SceneDepth = 7;
    Frame(6, 3);
    EXPECT_EQ(SceneDepth, 0);
}

// In order 9 every step reads the value the one before left, so the frame that
// carries SceneDepth across a limit draws the pictures on both sides of it.
TEST_F(Schedule, TheDiveDrawsBothPicturesOfALimitInTheFrameThatCrossesIt) {
    struct Case {
        float depthBefore;
        int row;
        Calls_ pictures; // the aerial calls of the frame
        float depthAfter;
    };
    // A frame steps in this order: 0.15 while the depth is at most 38, the far picture, 0.3, then
    // 0.2 and the first near picture once past 55, then 0.05 and the second once past 75. From
    // 54.8 the far picture is drawn, 0.3 gives 55.1, and as that is past 55 the next step draws
    // the near one at 55.3.
    const Case cases[] = {
        {37.9f, 20, {"far -17 at 38.05"}, 38.35f},                     // <= 38: +0.15, then +0.3
        {54.8f, 20, {"far -17 at 54.8", "near -40 3 at 55.3"}, 55.3f}, // across 55
        {74.85f, 20, {"near -40 3 at 75.05", "near -55 2 at 75.1"}, 75.1f}, // across 75
        {80.0f, 20, {"near -55 2 at 80.05"}, 80.05f},
    };
    for (const Case& c : cases) {
        SceneDepth = c.depthBefore;
        Calls_ aerial;
        for (const std::string& call : Frame(9, c.row))
            if (call.rfind("far", 0) == 0 || call.rfind("near", 0) == 0) aerial.push_back(call);
        EXPECT_EQ(aerial, c.pictures) << "from " << c.depthBefore;
        EXPECT_FLOAT_EQ(SceneDepth, c.depthAfter) << "from " << c.depthBefore;
    }
    // Replayed as 32-bit floats from row 14: the far picture goes for good at 55.
    SceneDepth = 0;
    Frame(9, 14);
    float last = SceneDepth;
    int frames = 0;
    // The depth gains 0.45 a frame up to 38 and 0.3 above it, so from 30.45 this takes about 74
    // frames. The cap of 1000 ends the loop should the depth ever stop rising.
    while (SceneDepth < 55 && frames < 1000) {
        // Row 14 would put the depth back to 30 on every pass, so the frames after the first run
        // at row 15.
        Frame(9, 15);
        ++frames;
        EXPECT_GT(SceneDepth, last);
        last = SceneDepth;
    }
    for (const std::string& call : Frame(9, 16))
        EXPECT_NE(call.rfind("far", 0), 0u) << call;
}

// Row 14 puts SceneDepth at 30 whatever it was. When the position jumps from row 13 to row 15 that
// never happens, and the depth goes on from where it stood.
TEST_F(Schedule, RowFourteenSetsTheDepthOnlyOnAFrameThatReadsIt) {
    SceneDepth = 1.5f;
    Frame(9, 13);
    Frame(9, 15); // the frame skipped row 14
    EXPECT_FLOAT_EQ(SceneDepth, 1.6f + 0.15f + 0.3f);
    SceneDepth = 1.5f;
    Frame(9, 14);
    // The 30 overwrites the globe's step of the same frame, so its 0.1 does not appear in the sum.
    EXPECT_FLOAT_EQ(SceneDepth, 30 + 0.15f + 0.3f);
    // The globe frames of rows 0 to 14 each add 0.1.
    SceneDepth = 0;
    for (int row = 0; row < 5; ++row)
        Frame(9, row);
    EXPECT_FLOAT_EQ(SceneDepth, 0.5f);
}

TEST_F(Schedule, TheHeadGridAndTheFilmStripFlyAwayAndBack) {
    struct Case {
        int order, lastFalling;
    };
    // Both orders start at 2 on row 0 and lose 0.1 a frame up to row 39 or 44, which gives 2 - 3.9
    // = -1.9 and 2 - 4.4 = -2.4. The value rests through row 45 and gains 0.2 at row 46.
    for (const Case c : {Case{13, 39}, Case{14, 44}}) {
        Frame(c.order, 0);
        EXPECT_EQ(SceneDepth, 2) << c.order;
        for (int row = 1; row <= c.lastFalling; ++row)
            Frame(c.order, row);
        const float lowest = SceneDepth;
        // Dozens of float steps of 0.1 do not add up exactly, hence the tolerance. The resting
        // rows below are compared exactly, since no step may touch the value there.
        EXPECT_NEAR(lowest, 2 - 0.1 * c.lastFalling, 1e-3) << c.order;
        for (int row = c.lastFalling + 1; row < 46; ++row)
            Frame(c.order, row);
        EXPECT_EQ(SceneDepth, lowest) << c.order;
        Frame(c.order, 46);
        EXPECT_FLOAT_EQ(SceneDepth, lowest + 0.2f) << c.order;
    }
    SceneDepth = -1.5f;
    // Row 41 lies in order 13's rest, so SceneDepth is still -1.5 for the second call. The grid is
    // given the depth itself, the line -25 minus the depth: -25 + 1.5 = -23.5.
    EXPECT_EQ(Frame(13, 41)[1], "head grid -1.5");
    EXPECT_EQ(Frame(13, 41)[2], "line 'a r t s' -3.5 0 -23.5");
}

TEST_F(Schedule, JoinUsLinesShowExactlyOnTheirRows) {
    // A line is drawn from firstOn to firstOff, both included, then again from secondOn to the end
    // of the order. The second line shows on rows 15 to 32, is gone on rows 33 to 36 and is back
    // from row 37.
    struct Line {
        std::string call;
        int firstOn, firstOff, secondOn;
    };
    const Line lines[] = {
        {"line '             join us                ' -16.3 5 -10", 0, 25, 30},
        {"line '          at cafe rouge             ' -16.3 2 -10", 15, 32, 37},
        {"line '          rue de paradis            ' -16.3 -1 -10", 30, 40, 45},
        {"line '     near metro gare de l'est       ' -16.3 -4 -10", 45, 47, 52},
    };
    for (int order : {10, 11}) {
        for (int row = 0; row < 64; ++row) {
            Calls_ expected = {"field 3"};
            for (const Line& line : lines)
                if ((row >= line.firstOn && row <= line.firstOff) || row >= line.secondOn)
                    expected.push_back(line.call);
            for (const char* overlay : {"letterbox 1", "scroller", "logo 1"})
                expected.push_back(overlay);
            EXPECT_EQ(Frame(order, row), expected) << "order " << order << " row " << row;
        }
    }
}

// A line stands at row InviteScroll - k, with k running from 12 to 56 in steps of 2, and is
// dropped once that row is above 40. These orders draw no letterbox, scroller or logo, hence just
// two calls besides the lines.
TEST_F(Schedule, TheInvitationRisesAndEachLineStopsPastRowForty) {
    // One frame below the screen: every line drawn, k taken off the scroll.
    Calls_ calls = Frame(15, 0);
    ASSERT_EQ(calls.size(), 2u + InvitationLineCount);
    EXPECT_EQ(calls[0], "field 3");
    EXPECT_EQ(calls[1], "point word");
    EXPECT_EQ(calls[2], "line ' ' -19 -12 -10");
    EXPECT_EQ(calls.back(), "line '   see you soon               ' -19 -56 -10");
    // The scroll steps after the drawing: the first line was logged at row -12, not -11.98.
    EXPECT_FLOAT_EQ(InviteScroll, 0.02f);
    // Row 40 is still drawn, row 40.5 is not.
    InviteScroll = 52.0f;
    calls = Frame(20, 0);
    EXPECT_EQ(calls[2], "line ' ' -19 40 -10");
    InviteScroll = 52.5f;
    calls = Frame(20, 0);
    // The line with k = 12 would be at 40.5 and is dropped, so entry 2 is now the line with k =
    // 14, at 52.5 - 14 = 38.5.
    EXPECT_EQ(calls[2], "line 'hope you all be present on that day. ' -19 38.5 -10");
    EXPECT_EQ(calls.size(), 2u + InvitationLineCount - 1);
    // After the last line has passed, only the field and the word remain.
    InviteScroll = 97.0f;
    EXPECT_EQ(Frame(25, 63), (Calls_{"field 3", "point word"}));
    // 0.02 a frame, added in double precision and kept as a float.
    InviteScroll = 0;
    for (int frame = 0; frame < 100; ++frame)
        Frame(16, frame % 64);
    float expected = 0;
    // This repeats the schedule's rounding, a double sum cut to float each frame. Adding 0.02f, or
    // multiplying 100 by 0.02, may end on a different last bit, and the comparison is exact.
    for (int frame = 0; frame < 100; ++frame)
        expected = static_cast<float>(expected + 0.02);
    EXPECT_EQ(InviteScroll, expected);
}

std::string WithoutWww(const std::string& address) {
    return address.rfind("www.", 0) == 0 ? address.substr(4) : address;
}

// The invitation as the schedule draws it, read back from its text-line
// calls: from the top, one line every other row from k = 12 to k = 56, with
// the show's own words and the addresses the build was configured with, each
// in characters the picture font has.
TEST_F(Schedule, TheInvitationDrawnIsTheShowsTextWithTheBuildTimeAddresses) {
    // The position in this list fixes the place on screen: entry i is expected at k = 12 + 2 * i,
    // so an entry added or removed moves all that follow.
    const std::vector<std::string> words = {
        " ",
        "hope you all be present on that day. ",
        "this alefest will be dedicated to ",
        "non demoscene people who nicely support us ",
        "during our intensive effort to release ",
        "nice prods !!!",
        "so invite them please :)  ",
        " ",
        "to join and get the final date:  ",
        "",
        "simply put your dates on doodle ",
        WithoutWww(PollAddress) + " ",
        "it is in your clipboard, just past it ! ",
        std::string("or spam me on ") + ContactAddress,
        std::string("or check #vortak topic on ") + ChatNetworkHost + " ",
        " ",
        "greetz goes to you all from #vortak ",
        "especially to skypers",
        "   for the help about the name ! ",
        "q77, brunelo, vaskor, ostrin ",
        " ",
        "   code design gfx music     by r4av/drift ",
        "   see you soon               ",
    };
    // With the scroll at 52 every line is on or below row 40, so all are drawn.
    InviteScroll = 52.0f;
    const Calls_ calls = Frame(15, 0);
    std::vector<std::string> texts;
    std::vector<int> ks;
    for (const std::string& call : calls) {
        if (call.rfind("line '", 0) != 0) continue;
        // The numbers after the text hold no quote, so the last quote followed by a space is the
        // closing one, even where a text has an apostrophe of its own.
        const size_t close = call.rfind("' ");
        ASSERT_NE(close, std::string::npos) << call;
        texts.push_back(call.substr(6, close - 6));
        float column = 0, row = 0, depth = 0;
        ASSERT_EQ(std::sscanf(call.c_str() + close + 2, "%f %f %f", &column, &row, &depth), 3)
            << call;
        EXPECT_EQ(column, -19.0f) << call;
        EXPECT_EQ(depth, -10.0f) << call;
        // Turns the row back into k: row 40 gives 12 and row -4 gives 56.
        ks.push_back(static_cast<int>(std::lround(52.0f - row)));
    }
    ASSERT_EQ(texts.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(ks[i], 12 + 2 * static_cast<int>(i)) << "line " << i;
        EXPECT_EQ(texts[i], words[i]) << "line " << i;
        const std::string font = "abcdefghijklmnopqrstuvwxyz0123456789 .()!?:=+-_\"'@,<>*\\/%#";
        EXPECT_EQ(texts[i].find_first_not_of(font), std::string::npos)
            << "line " << i << " has a character the font has no picture for: " << texts[i];
    }
#ifdef EXPECTED_POLL_LINE
    // This binary is built with addresses of its own; the lines carry them.
    ASSERT_GE(texts.size(), 15u);
    // Entries 11, 13 and 14 are the ones that words builds from PollAddress, ContactAddress and
    // ChatNetworkHost. The loop above expects whatever those constants hold, so only values given
    // separately show that they hold the right addresses.
    EXPECT_EQ(texts[11], EXPECTED_POLL_LINE);
    EXPECT_EQ(texts[13], EXPECTED_CONTACT_LINE);
    EXPECT_EQ(texts[14], std::string("or check #vortak topic on ") + EXPECTED_CHAT_HOST + " ");
#endif
}

TEST_F(Schedule, TheErrorScreenTurnsTheStageAndOrderTwentySevenQuits) {
    SetDemoStage(MusicStage);
    Frame(25, 10);
    EXPECT_EQ(DemoStage, 0);
    Frame(26, 0);
    EXPECT_EQ(DemoStage, 4);
    // Put back so that the second frame of order 26 has to turn the stage itself.
    SetDemoStage(MusicStage);
    Frame(26, 40);
    EXPECT_EQ(DemoStage, 4) << "set again on every frame of the order";
    EXPECT_EQ(QuitFlag, 0);
    Frame(27, 0);
    EXPECT_EQ(QuitFlag, 1);
    // Cleared by hand, so that the frame at row 12 has to set it by itself.
    QuitFlag = 0;
    Frame(27, 12); // a frame that missed row 0 quits all the same
    EXPECT_EQ(QuitFlag, 1);
}

} // namespace
