// The recorder's virtual clock and sound device with the real player and its
// output thread, without drawing: frames as short as they can be, which is
// when a handshake that does not hold shows at once. Each frame waits for
// the output thread, reads the song position, and moves the cursor on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <sched.h>
#include <thread>
#include <vector>

#include "assets/embedded.h"
#include "platform/sound.h"
#include "platform/tick.h"
#include "player/interface.h"
#include "player/offline.h"
#include "tools/recorder/virtual_time.h"

namespace {

int FrameStarts = 0;
void CountFrameStart() { ++FrameStarts; }

// Spinning threads on every core the test may use, from start to stop.
struct BusyCores {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

void StartBusyCores(BusyCores* load) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    int n = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 2;
    for (int i = 0; i < n; ++i)
        load->threads.emplace_back([load] {
            volatile uint64_t x = 0;
            while (!load->stop.load(std::memory_order_relaxed)) x = x * 6364136223846793005u + 1;
        });
}

void StopBusyCores(BusyCores* load) {
    load->stop = true;
    for (std::thread& t : load->threads) t.join();
    load->threads.clear();
}

constexpr int Frames = 300; // 225,000 samples: the 16-block buffer played round 13 times

void RenderOffline(size_t frames, std::vector<int16_t>* samples, std::vector<uint32_t>* positions) {
    ASSERT_TRUE(LoadOfflineModule(ModuleImage, ModuleImageSize, SourceMemory));
    int16_t block[1024 * 2];
    while (samples->size() < frames * 2) {
        ASSERT_TRUE(RenderNextBlock(block));
        samples->insert(samples->end(), block, block + 2048);
        positions->push_back(RenderedPosition());
    }
    UnloadOfflineModule();
}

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
            ADD_FAILURE() << "frame " << frame << " read order " << (position >> 16) << " row " << (position & 0xFFFF)
                          << ", the block under the cursor ends at order " << (expected >> 16) << " row "
                          << (expected & 0xFFFF);
        AdvanceVirtualCursor(&heard);
    }
    ReleaseVirtualTime();
    StopModule();
    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(heard.size(), static_cast<size_t>(Frames) * CursorFramesPerFrame * 2);
    size_t mismatches = 0;
    for (size_t i = 0; i < heard.size(); ++i) mismatches += heard[i] != offline[i];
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
    for (size_t i = 2; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0);
    EXPECT_EQ(VirtualCursorBytes(), 0u) << "the cursor stands still until the device plays";
    UseSoundBackend(nullptr);
    SetTickSource(nullptr);
}

} // namespace
