// The console intro run frame by frame in a real OpenGL context, each frame
// captured in feedback mode: which step it shows, for how many frames, and
// where its tiles stand on the console grid.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "app/console_script.h"
#include "player/interface.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/tile_feedback.h"
#include "app/demo_stage.h"
#include "text/typed_text.h"

namespace {

struct ConsoleFrame {
    int step; // ConsoleStep when the frame began
    std::vector<FeedbackTile> tiles;
    bool whole;
    GLfloat clearColour[4];
};

struct ConsoleRun {
    std::vector<ConsoleFrame> frames; // every call, the hand-over frame included
    int stageAfter, stepAfter, cursorAfter;
    uint32_t mixedBeforeHandOver, mixedAfter; // milliseconds of music mixed
};

// Plays the console from its first step as the frame loop does, one call per
// drawn frame while DemoStage is 1, with a safety stop.
ConsoleRun PlayConsole() {
    SetDemoStage(ConsoleStage);
    SetConsoleStep(-3);
    TypingCursor = 0;
    TypingTick = 0;
    SetDemoProjection();
    glEnable(GL_TEXTURE_2D);
    ConsoleRun run;
    while (DemoStage == 1 && run.frames.size() < 3000) {
        run.mixedBeforeHandOver = GetPlayTime();
        ConsoleFrame frame;
        frame.step = ConsoleStep;
        glLoadIdentity();
        frame.tiles = CaptureTiles([] { RunConsoleScript(); }, &frame.whole);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, frame.clearColour);
        run.frames.push_back(frame);
    }
    run.stageAfter = DemoStage;
    run.stepAfter = ConsoleStep;
    run.cursorAfter = TypingCursor;
    run.mixedAfter = GetPlayTime();
    return run;
}

class ConsoleScriptTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        run = new ConsoleRun(PlayConsole());
        SetDemoStage(ConsoleStage);
        SetConsoleStep(-3);
    }
    static void TearDownTestSuite() {
        StopModule();
        delete run;
        run = nullptr;
    }
    void SetUp() override { ASSERT_NE(run, nullptr); }

    // The first or last frame that shows a step.
    static const ConsoleFrame& FrameOf(int step, bool last) {
        const ConsoleFrame* found = nullptr;
        for (const ConsoleFrame& frame : run->frames) {
            if (frame.step != step) continue;
            found = &frame;
            if (!last) break;
        }
        EXPECT_NE(found, nullptr) << "no frame of step " << step;
        return found ? *found : run->frames.front();
    }

    // Grid columns of the tiles on each row, left to right.
    static std::map<int, std::vector<int>> ColumnsByRow(const ConsoleFrame& frame) {
        std::map<int, std::vector<int>> rows;
        for (const FeedbackTile& tile : frame.tiles) {
            const double column = ConsoleColumnOf(tile), row = ConsoleRowOf(tile);
            EXPECT_NEAR(column, std::round(column), 0.02);
            EXPECT_NEAR(row, std::round(row), 0.02);
            rows[static_cast<int>(std::lround(row))].push_back(
                static_cast<int>(std::lround(column)));
        }
        for (auto& [row, columns] : rows)
            std::sort(columns.begin(), columns.end());
        return rows;
    }

    static ConsoleRun* run;
};
ConsoleRun* ConsoleScriptTest::run = nullptr;

TEST_F(ConsoleScriptTest, EveryStepLastsItsTypingTimeAndTheMusicStepFollowsFrame1122) {
    const std::map<int, int> expected = {{-3, 210}, {-2, 60}, {-1, 132}, {0, 60},
                                         {1, 60},   {2, 36},  {3, 72},   {4, 24},
                                         {5, 108},  {6, 300}, {7, 24},   {8, 36}};
    std::map<int, int> framesOfStep;
    int previous = -3;
    for (const ConsoleFrame& frame : run->frames) {
        ++framesOfStep[frame.step];
        EXPECT_TRUE(frame.step == previous || frame.step == previous + 1)
            << "steps go up one at a time";
        previous = frame.step;
    }
    for (auto [step, frames] : expected)
        EXPECT_EQ(framesOfStep[step], frames) << "step " << step;

    // 1122 frames of console, then one frame of step 9 that hands over.
    ASSERT_EQ(run->frames.size(), 1123u);
    EXPECT_EQ(framesOfStep[9], 1);
    EXPECT_EQ(run->frames[1121].step, 8);
    EXPECT_EQ(run->frames[1122].step, 9);
    EXPECT_EQ(run->stageAfter, 0);
    EXPECT_EQ(run->stepAfter, 9) << "the step stays 9 for the rest of the run";
    EXPECT_EQ(run->cursorAfter, 0);
    // The console is silent; the hand-over frame starts the embedded module.
    EXPECT_EQ(run->mixedBeforeHandOver, 0u);
    EXPECT_GT(run->mixedAfter, 0u);
}

TEST_F(ConsoleScriptTest, ConsoleIsDarkGreenAndTheHandOverFrameIsEmpty) {
    for (size_t i = 0; i + 1 < run->frames.size(); ++i) {
        const GLfloat* c = run->frames[i].clearColour;
        ASSERT_TRUE(c[0] == 0.0f && std::fabs(c[1] - 0.1f) < 1e-6 && c[2] == 0.0f && c[3] == 0.0f)
            << "frame " << i;
        ASSERT_TRUE(run->frames[i].whole) << "frame " << i << ": a tile left the screen";
    }
    const ConsoleFrame& handOver = run->frames.back();
    EXPECT_TRUE(handOver.tiles.empty());
    EXPECT_NEAR(handOver.clearColour[0], 0.1f, 1e-6);
    EXPECT_EQ(handOver.clearColour[1], 0.0f);
    EXPECT_NEAR(handOver.clearColour[2], 0.1f, 1e-6);
    EXPECT_NEAR(handOver.clearColour[3], 0.9f, 1e-6);
}

// Rows of chosen frames: how many tiles each row has and the columns they
// span. A line of n characters at column c covers columns c to c + n (its
// terminating blank); where two lines share a row both are counted.
TEST_F(ConsoleScriptTest, LinesStandWhereTheScriptPutsThem) {
    struct RowCase {
        int step;
        bool last;
        int row, tiles, firstColumn, lastColumn;
    };
    const RowCase cases[] = {
        // The first frame: both header lines and the prompt, "pr" typed after it.
        {-3, false, 22, 33, -48, -16},
        {-3, false, 21, 42, -48, -7},
        {-3, false, 19, 5 + 2, -48, -44},
        // The command typed after "c:\" ends one short of its text...
        {-3, true, 19, 5 + 36, -48, -10},
        // ...and the pause after it shows the prompt alone again.
        {-2, false, 19, 5 + 2, -48, -44},
        {0, false, 18, 2, -45, -44},
        {1, true, 19, 5 + 11, -48, -35},
        // The finished "dir" comes back as the static line "c:\dir *.exe ".
        {2, false, 19, 14, -48, -35},
        {2, false, 17, 32, -48, -17},
        {2, false, 8, 36, -48, -13},
        // "alefest01     " ends showing 13 of its 14 characters, after the
        // second prompt; step 4 shows it as "alefest01 " at the same place.
        {3, false, 6, 5 + 2, -48, -44},
        {3, true, 6, 5 + 13, -48, -33},
        {4, false, 6, 5 + 11, -48, -35},
        {4, false, 4, 67, -45, 21},
        {4, false, 3, 33, -48, -16},
        {4, false, 1, 16, -48, -33},
        {4, false, 0, 2, -48, -47},
        {5, true, 1, 17 + 19, -48, -27},
        {6, false, 1, 18 + 21, -48, -25},
        {6, false, 0, 11 + 2, -45, -35},
        {6, true, 0, 11 + 51, -45, 14},
        {7, false, 0, 62, -45, 16},
        {7, false, -2, 39, -48, -10},
        {8, false, 22, 32, -48, -17},
        {8, false, 21, 41, -48, -8},
        {8, true, -2, 40, -48, -9},
        {8, true, -3, 7, -48, -42},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << (c.last ? " last" : " first")
                                        << " frame, row " << c.row);
        auto rows = ColumnsByRow(FrameOf(c.step, c.last));
        const std::vector<int>& columns = rows[c.row];
        ASSERT_EQ(static_cast<int>(columns.size()), c.tiles);
        EXPECT_EQ(columns.front(), c.firstColumn);
        EXPECT_EQ(columns.back(), c.lastColumn);
    }
}

TEST_F(ConsoleScriptTest, EachStepShowsOnlyItsOwnRows) {
    const std::map<int, std::vector<int>> rowsOfStep = {
        {-3, {19, 21, 22}},
        {0, {18, 19, 21, 22}},
        {2, {6, 8, 10, 11, 12, 14, 16, 17, 19, 21, 22}},
        {4, {0, 1, 3, 4, 6, 8, 10, 11, 12, 14, 16, 17, 19, 21, 22}},
        {7, {-3, -2, 0, 1, 3, 4, 6, 8, 10, 11, 12, 14, 16, 17, 19, 21, 22}},
    };
    for (const auto& [step, rows] : rowsOfStep) {
        for (bool last : {false, true}) {
            std::vector<int> seen;
            for (const auto& [row, columns] : ColumnsByRow(FrameOf(step, last)))
                seen.push_back(row);
            EXPECT_EQ(seen, rows) << "step " << step << (last ? " last" : " first") << " frame";
        }
    }
}

TEST_F(ConsoleScriptTest, StepEightDimsTheStaticLinesButNotTheTypedOne) {
    for (int step : {7, 8}) {
        const ConsoleFrame& frame = FrameOf(step, true);
        int dim = 0, bright = 0;
        for (const FeedbackTile& tile : frame.tiles) {
            const bool typed = std::lround(ConsoleRowOf(tile)) == -3;
            for (const FeedbackVertex& v : tile.corner) {
                EXPECT_EQ(v.r, 0.0f);
                EXPECT_EQ(v.b, 0.0f);
                const float green = step == 8 && !typed ? 0.1f : 1.0f;
                EXPECT_NEAR(v.g, green, 1e-3) << "step " << step << (typed ? " typed" : " static");
            }
            (step == 8 && !typed ? dim : bright) += 1;
        }
        if (step == 8) {
            EXPECT_GT(dim, 500);
        }
        EXPECT_GT(bright, 0);
    }
}

} // namespace
