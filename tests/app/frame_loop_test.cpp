#include "app/frame_loop.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "app/demo_window.h"
#include "app/song_position.h"
#include "platform/tick.h"
#include "tests/support/test_window.h"
#include "app/demo_stage.h"

// Rendering errors queued by a test. Mesa keeps a single error flag, so two
// errors can never be queued for real; this stands in for glGetError in the
// test binary and hands out the queued ones before asking the driver.
std::deque<GLenum> QueuedErrors;
// What some drivers answer for ever when no context is current.
bool ErrorNeverClears = false;
extern "C" GLenum glGetError() {
    using GetError = GLenum (*)();
    static GetError real = reinterpret_cast<GetError>(dlsym(RTLD_NEXT, "glGetError"));
    if (ErrorNeverClears) return GL_INVALID_OPERATION;
    if (!QueuedErrors.empty()) {
        GLenum error = QueuedErrors.front();
        QueuedErrors.pop_front();
        return error;
    }
    return real ? real() : GL_NO_ERROR;
}

namespace {

// Everything the loop does that a test can see, in order.
std::vector<std::string> Log;

intptr_t LoggedDemoWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam,
                              intptr_t lParam) {
    Log.push_back("dispatch " + std::to_string(message));
    return DemoWindowProc(window, message, wParam, lParam);
}

std::deque<WindowMessage> Input;
bool TakeInput(WindowMessage* message) {
    if (Input.empty()) return false;
    *message = Input.front();
    Input.pop_front();
    return true;
}

// A clock that moves only when the loop waits, 15 or 16 ms a pass.
uint32_t FakeTick = 1000;
uint32_t ReadFakeTick() {
    Log.push_back("tick " + std::to_string(FakeTick));
    return FakeTick;
}
void WaitFakeTick(uint32_t start) {
    Log.push_back("wait " + std::to_string(start));
    FakeTick = start + 16;
}
const TickSource FakeTickSource = {ReadFakeTick, WaitFakeTick};

void CountSwap(DeviceContext) {
    Log.push_back("swap");
}
void FirstPass() {
    Log.push_back("first pass");
}
int DrawnFrames = 0;
int QuitAtFrame = 0;
std::vector<GLenum> ErrorsToQueue;
void DrawnFrame() {
    Log.push_back("draw");
    for (GLenum e : ErrorsToQueue)
        QueuedErrors.push_back(e);
    if (++DrawnFrames == QuitAtFrame) QuitFlag = 1; // as the timeline does at the song's end
}

class FrameLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(OpenTestWindow({DemoClassName, true, LoggedDemoWindowProc}, DemoWindowTitle,
                                   320, 240, &window, &why))
            << why;
        context = CreateRenderingContext(window);
        ASSERT_NE(context.renderContext, nullptr);
        Log.clear();
        Input.clear();
        QueuedErrors.clear();
        ErrorsToQueue.clear();
        DrawnFrames = 0;
        QuitAtFrame = 0;
        FakeTick = 1000;
        SetMessageSource(TakeInput);
        SetTickSource(&FakeTickSource);
        SetSwapHook(CountSwap);
        FrameLoopWatchers = {FirstPass, DrawnFrame};
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        FrameLoopWatchers = {};
        SetSwapHook(nullptr);
        SetTickSource(nullptr);
        SetMessageSource(nullptr);
        ReleaseRenderingContext(window, context.deviceContext, context.renderContext);
        if (window) DestroyPopupWindow(window);
    }
    WindowMessage Message(uint32_t message, uintptr_t wParam) {
        return {window, message, wParam, 0};
    }
    WindowHandle window = nullptr;
    RenderingContext context = {};
};

TEST_F(FrameLoop, APassThatTakesAMessageNeitherDrawsNorSwapsNorWaits) {
    Input = {Message(MessageKeyDown, 'A'), Message(MessageMouseMove, 0)};
    QuitAtFrame = 2;
    std::fflush(stdout);
    WindowMessage last = RunFrameLoop(context.deviceContext);

    const std::vector<std::string> expected = {
        "tick 1000", "first pass",   "dispatch 256",              // the key
        "tick 1000", "dispatch 258",                              // the character it typed
        "tick 1000", "dispatch 512",                              // the mouse
        "tick 1000", "draw",         "swap",         "wait 1000", // a frame at last
        "tick 1016", "draw",         "swap",         "wait 1016", // quit set, frame still shown
    };
    EXPECT_EQ(Log, expected);
    EXPECT_EQ(last.message, MessageMouseMove) << "the last message taken is handed back";
}

TEST_F(FrameLoop, QuitEndsTheLoopUndispatchedAndTheFirstPassStillResets) {
    struct Case {
        const char* what;
        std::deque<WindowMessage> input;
        int postedExitCode; // -1: none posted before the loop
        std::vector<std::string> expected;
        uintptr_t exitCode;
    };
    const Case cases[] = {
        // Esc types a character too; it was posted before the quit, so it comes first.
        {"Esc",
         {Message(MessageKeyDown, KeyEscape)},
         -1,
         {"tick 1000", "first pass", "dispatch 256", "tick 1000", "dispatch 258", "tick 1000"},
         0},
        {"close request",
         {Message(MessageClose, 0)},
         -1,
         {"tick 1000", "first pass", "dispatch 16", "tick 1000"},
         0},
        {"quit waiting before the first pass", {}, 7, {"tick 1000", "first pass"}, 7},
    };
    for (const Case& c : cases) {
        Log.clear();
        Input = c.input;
        if (c.postedExitCode >= 0) PostQuit(c.postedExitCode);
        WindowMessage last = RunFrameLoop(context.deviceContext);
        EXPECT_EQ(Log, c.expected) << c.what;
        EXPECT_EQ(last.message, MessageQuit) << c.what;
        EXPECT_EQ(last.wParam, c.exitCode) << c.what;
    }
}

// Ended by the timeline before any message came: the record handed back is
// all zero (exit code 0), never whatever the stack held.
TEST_F(FrameLoop, AQuitFromTheTimelineBeforeAnyMessageHandsBackAnEmptyRecord) {
    QuitAtFrame = 1;
    WindowMessage last = {window, 0xDEAD, 99, 99};
    last = RunFrameLoop(context.deviceContext);
    EXPECT_EQ(Log,
              (std::vector<std::string>{"tick 1000", "first pass", "draw", "swap", "wait 1000"}));
    EXPECT_EQ(last.window, nullptr);
    EXPECT_EQ(last.message, 0u);
    EXPECT_EQ(last.wParam, 0u);
    EXPECT_EQ(last.lParam, 0);
}

TEST_F(FrameLoop, MessagePassesStillClearTheBackBuffer) {
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(1, 0, 0, 1); // red left in the back buffer
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
    Input = {Message(MessageKeyDown, 'Q'), Message(MessageKeyDown, KeyEscape)};
    RunFrameLoop(context.deviceContext);
    unsigned char pixel[4] = {};
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 26);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 26);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "swap"), 0);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

TEST_F(FrameLoop, PrintsQueuedErrorsRunTogetherOnOneLine) {
    struct Case {
        std::vector<GLenum> errors;
        std::string printed;
    };
    const Case cases[] = {
        {{}, ""},
        {{GL_INVALID_ENUM}, "OpenGL Error @ drawing loop: 1280"},
        {{GL_INVALID_ENUM, GL_STACK_UNDERFLOW},
         "OpenGL Error @ drawing loop: 1280OpenGL Error @ drawing loop: 1284"},
    };
    for (const Case& c : cases) {
        ErrorsToQueue = c.errors;
        DrawnFrames = 0;
        QuitAtFrame = 1;
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        RunFrameLoop(context.deviceContext);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_TRUE(QueuedErrors.empty()) << "the queue is drained before the swap";
    }
}

// An error that glGetError never clears (no current context) is printed once
// a frame, and every frame is still swapped: the loop neither hangs in the
// reading nor writes without end.
TEST_F(FrameLoop, AnErrorThatNeverClearsIsPrintedOnceAFrameAndTheFramesGoOn) {
    QuitAtFrame = 3;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    ErrorNeverClears = true;
    RunFrameLoop(context.deviceContext);
    ErrorNeverClears = false;
    std::fflush(stdout);
    const std::string once = "OpenGL Error @ drawing loop: 1282";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), once + once + once);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "swap"), 3);
}

// Eight different errors in one frame are all printed; a ninth waits.
TEST_F(FrameLoop, AtMostEightErrorsArePrintedAFrame) {
    ErrorsToQueue = {GL_INVALID_ENUM,   GL_INVALID_VALUE,   GL_INVALID_OPERATION,
                     GL_STACK_OVERFLOW, GL_STACK_UNDERFLOW, GL_OUT_OF_MEMORY,
                     GL_INVALID_ENUM,   GL_INVALID_VALUE,   GL_INVALID_OPERATION};
    QuitAtFrame = 1;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    RunFrameLoop(context.deviceContext);
    std::fflush(stdout);
    std::string expected;
    for (int code : {1280, 1281, 1282, 1283, 1284, 1285, 1280, 1281})
        expected += "OpenGL Error @ drawing loop: " + std::to_string(code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_EQ(QueuedErrors.size(), 1u);
}

} // namespace

// The song's order 27 ends the show by itself: the frame that reads it is
// still finished and swapped, and the loop stops before drawing another, even
// though the song would go on.
std::deque<uint32_t> Positions;
uint32_t NextPosition() {
    uint32_t position = Positions.front();
    if (Positions.size() > 1) Positions.pop_front();
    return position;
}

TEST_F(FrameLoop, OrderTwentySevenEndsTheShowAfterItsFrameIsSwapped) {
    Positions = {26u << 16 | 63, 27u << 16 | 0, 28u << 16 | 0};
    SongPositionSource = NextPosition;
    SetDemoStage(MusicStage);
    SongPositionWatcher = [](int order, int row) {
        Log.push_back("read " + std::to_string(order) + ":" + std::to_string(row));
    };
    WindowMessage last = RunFrameLoop(context.deviceContext);
    SongPositionWatcher = nullptr;
    SongPositionSource = nullptr;
    const int stage = DemoStage;
    SetDemoStage(ConsoleStage);
    EXPECT_EQ(Log, (std::vector<std::string>{"tick 1000", "first pass", "read 26:63", "draw",
                                             "swap", "wait 1000", "tick 1016", "read 27:0", "draw",
                                             "swap", "wait 1016"}));
    EXPECT_EQ(stage, 4) << "order 26 turned the stage";
    EXPECT_EQ(last.wParam, 0u) << "the exit code is 0";
}

std::string FileText(const std::string& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[256];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}
std::string FrameTimesFile;
std::vector<std::string> FrameTimesSeen; // the file at every drawn frame
void NoteFrameTimesFile() {
    FrameTimesSeen.push_back(FileText(FrameTimesFile));
    DrawnFrame();
}

// The benchmark's table: every drawn frame counted under the order it drew,
// written at the first frame of each new order and when the loop ends, and
// nothing at all when it is not asked for.
TEST_F(FrameLoop, WritesTheFrameTimesByOrderOnlyWhenAskedTo) {
    const std::string path = ::testing::TempDir() + "frame_times.csv";
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "ALEFEST_FRAME_TIMES set" : "not set");
        std::remove(path.c_str());
        if (asked)
            setenv("ALEFEST_FRAME_TIMES", path.c_str(), 1);
        else
            unsetenv("ALEFEST_FRAME_TIMES");
        Positions = {25u << 16 | 0, 25u << 16 | 1, 25u << 16 | 2,
                     26u << 16 | 0, 26u << 16 | 1, 27u << 16 | 0};
        SongPositionSource = NextPosition;
        SetDemoStage(MusicStage);
        Input = {Message(MessageKeyDown, 'A')}; // a message pass: not a frame
        FrameTimesFile = path;
        FrameTimesSeen.clear();
        FrameLoopWatchers.drawnFrame = NoteFrameTimesFile;
        RunFrameLoop(context.deviceContext);
        SongPositionSource = nullptr;
        SetDemoStage(ConsoleStage);
        unsetenv("ALEFEST_FRAME_TIMES");

        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!asked) {
            EXPECT_EQ(file, nullptr) << "a table was written without being asked for";
            if (file) std::fclose(file);
            continue;
        }
        ASSERT_NE(file, nullptr);
        char header[64] = {};
        ASSERT_NE(std::fgets(header, sizeof header, file), nullptr);
        EXPECT_STREQ(header, "order,frames,work_ms,frame_ms\n");
        std::vector<std::pair<int, long>> counts;
        int order = 0;
        long frames = 0;
        double work = 0, frame = 0;
        while (std::fscanf(file, "%d,%ld,%lf,%lf\n", &order, &frames, &work, &frame) == 4) {
            counts.emplace_back(order, frames);
            EXPECT_GE(work, 0.0);
            EXPECT_GE(frame, work) << "a frame includes its work";
        }
        std::fclose(file);
        EXPECT_EQ(counts, (std::vector<std::pair<int, long>>{{25, 3}, {26, 2}, {27, 1}}));
        // Written at the end of each new order's first frame with the orders
        // before it: nothing before that, then order 25 whole.
        ASSERT_EQ(FrameTimesSeen.size(), 6u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(FrameTimesSeen[i], "") << "frame " << i;
        for (int i = 4; i < 6; ++i) {
            EXPECT_EQ(FrameTimesSeen[i].rfind("order,frames,work_ms,frame_ms\n25,3,", 0), 0u)
                << "frame " << i << ": " << FrameTimesSeen[i];
            EXPECT_EQ(FrameTimesSeen[i].find("\n26,"), std::string::npos)
                << "frame " << i << ": " << FrameTimesSeen[i];
        }
    }
}
