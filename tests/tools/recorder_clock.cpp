// The recorder's virtual clock and sound device with the real player and its
// output thread, without drawing: frames as short as they can be, which is
// when a handshake that does not hold shows at once. Each frame waits for
// the output thread, reads the song position, and moves the cursor on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "assets/embedded.h"
#include "platform/sleep.h"
#include "platform/sound.h"
#include "platform/tick.h"
#include "player/interface.h"
#include "tests/support/busy_cores.h"
#include "tests/support/offline_song.h"
#include "tools/recorder/virtual_time.h"

namespace {

int FrameStarts = 0;
void CountFrameStart() {
    ++FrameStarts;
}

constexpr int Frames = 300; // 225,000 samples: the 16-block buffer played round 13 times

// Plays the embedded module on the virtual device for Frames frames, each
// checked against the offline render.
void PlayFramesAndCompare(const char* what) {
    SCOPED_TRACE(what);
    std::vector<int16_t> offline;
    std::vector<uint32_t> positions;
    RenderOffline(Frames * CursorFramesPerFrame + 2048, &offline, &positions);

    ASSERT_TRUE(PlayModule(ModuleImage, ModuleImageSize, SourceMemory));
    std::vector<int16_t> heard;
    int wrong = 0;
    for (int frame = 0; frame < Frames; ++frame) {
        WaitForOutputThread();
        uint32_t cursor = VirtualCursorBytes();
        ASSERT_EQ(cursor, static_cast<uint32_t>(frame) * CursorBytesPerFrame);
        uint32_t position = GetMusicPosition();
        uint32_t expected = positions[cursor / 4 / 1024];
        if (position != expected && wrong++ < 5)
            ADD_FAILURE() << "frame " << frame << " read order " << (position >> 16) << " row "
                          << (position & 0xFFFF) << ", the block under the cursor ends at order "
                          << (expected >> 16) << " row " << (expected & 0xFFFF);
        AdvanceVirtualCursor(&heard);
    }
    ReleaseVirtualTime();
    StopModule();
    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(heard.size(), static_cast<size_t>(Frames) * CursorFramesPerFrame * 2);
    size_t mismatches = 0;
    for (size_t i = 0; i < heard.size(); ++i)
        mismatches += heard[i] != offline[i];
    EXPECT_EQ(mismatches, 0u) << "the samples the cursor passed over are not the offline render";
}

TEST(RecorderClock, ReadsGiveTheBlockUnderTheCursorAndTheAudioIsTheOfflineRenderIdleAndBusy) {
    InstallVirtualTime(CountFrameStart);
    PlayFramesAndCompare("idle");
    // A new start of the device begins a new handshake.
    InstallVirtualTime(CountFrameStart);
    BusyCores load;
    StartBusyCores(&load);
    PlayFramesAndCompare("every core busy");
    StopBusyCores(&load);
    UseSoundBackend(nullptr);
    SetTickSource(nullptr);
}

TEST(RecorderClock, TheTickStepsOnceADrawnFrameAndBeforeTheMusicTheAudioIsSilence) {
    InstallVirtualTime(CountFrameStart);
    FrameStarts = 0;
    uint32_t start = ReadTickCount();
    EXPECT_EQ(start, 0u);
    std::vector<int16_t> heard = {1, 2};
    for (int frame = 0; frame < 64; ++frame) {
        uint32_t tick = ReadTickCount();
        EXPECT_EQ(tick, static_cast<uint32_t>(frame * 1000 / 64));
        WaitForTickPast(tick); // returns at once and ends the frame's step
        EXPECT_TRUE(TickHasMovedPast(ReadTickCount(), tick));
        AdvanceVirtualCursor(&heard);
    }
    EXPECT_EQ(ReadTickCount(), 1000u) << "64 frames are one second";
    EXPECT_EQ(FrameStarts, 1 + 64) << "a frame starts with the first read after each pacing wait";
    ASSERT_EQ(heard.size(), 2 + 64 * CursorFramesPerFrame * 2);
    EXPECT_EQ(heard[0], 1);
    for (size_t i = 2; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], 0);
    EXPECT_EQ(VirtualCursorBytes(), 0u) << "the cursor stands still until the device plays";
    UseSoundBackend(nullptr);
    SetTickSource(nullptr);
}

// Seconds a sleep of `milliseconds` takes on a thread other than this one.
double SecondsToSleepElsewhere(uint32_t milliseconds) {
    double seconds = 0;
    std::thread other([&] {
        auto start = std::chrono::steady_clock::now();
        SleepMilliseconds(milliseconds);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    other.join();
    return seconds;
}

double SecondsToSleepHere(uint32_t milliseconds) {
    auto start = std::chrono::steady_clock::now();
    SleepMilliseconds(milliseconds);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The output thread's sleeps between its polls would only hold up the next
// frame: while the cursor drives it they return at once. Before the device
// plays, on the main thread and once released, a sleep is a real one.
TEST(RecorderClock, SleepsOffTheMainThreadReturnAtOnceOnlyWhileTheCursorDrivesThePlayer) {
    InstallVirtualTime(CountFrameStart);
    EXPECT_GE(SecondsToSleepElsewhere(30), 0.030) << "before the device plays";

    ASSERT_TRUE(PlayModule(ModuleImage, ModuleImageSize, SourceMemory));
    // A sleep that is waited out takes a minute and fails; one that is
    // skipped returns long before.
    EXPECT_LT(SecondsToSleepElsewhere(60000), 30.0) << "while the device plays under the handshake";
    EXPECT_GE(SecondsToSleepHere(30), 0.030) << "the main thread's sleep";
    // The output thread still follows the cursor frame by frame.
    std::vector<int16_t> heard;
    for (int frame = 0; frame < 20; ++frame) {
        WaitForOutputThread();
        AdvanceVirtualCursor(&heard);
    }
    EXPECT_EQ(VirtualCursorBytes(), 20 * CursorBytesPerFrame);

    ReleaseVirtualTime();
    EXPECT_GE(SecondsToSleepElsewhere(30), 0.030) << "once the output thread runs freely";
    StopModule();
    EXPECT_GE(SecondsToSleepElsewhere(30), 0.030) << "once the device has stopped";
    SetSleepRoutine(nullptr);
    UseSoundBackend(nullptr);
    SetTickSource(nullptr);
}

} // namespace
