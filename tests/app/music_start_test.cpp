// The console hands over to the music, end to end: the real frame loop, the
// real console script, the embedded module and the player's output thread on
// SDL's disk audio driver, which consumes audio at the real-time rate and
// keeps what it played in a file.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/frame_loop.h"
#include "app/song_position.h"
#include "assets/embedded.h"
#include "platform/sleep.h"
#include "platform/tick.h"
#include "player/interface.h"
#include "player/offline.h"
#include "tests/support/gl_test_context.h"
#include "app/demo_stage.h"
#include "text/typed_text.h"

namespace {

// The console runs on a virtual clock, as fast as it draws; from the music on
// each frame also waits a real 1/64 s, so the song plays at its own pace.
uint32_t VirtualNow = 0;
bool MusicPhase = false;
uint32_t ReadVirtualTick() {
    return VirtualNow;
}
void WaitVirtualTick(uint32_t start) {
    VirtualNow = start + 16;
    if (MusicPhase) SleepMilliseconds(15);
}
const TickSource PacedClock = {ReadVirtualTick, WaitVirtualTick};

struct Read {
    int frame, order, row;
    std::chrono::steady_clock::time_point when;
};

int DrawnFrames = 0;
int MusicStartFrame = 0; // the drawn frame during which the player started
int HandOverFrame = 0;   // the drawn frame that left the console stage
std::vector<Read> Reads;
int StopAtOrder = 2;
int FrameLimit = 0;

void WatchSongPosition(int order, int row) {
    Reads.push_back({DrawnFrames + 1, order, row, std::chrono::steady_clock::now()});
}

void CountDrawnFrame() {
    ++DrawnFrames;
    if (MusicStartFrame == 0 && GetPlayTime() != 0) MusicStartFrame = DrawnFrames;
    if (HandOverFrame == 0 && DemoStage != 1) {
        HandOverFrame = DrawnFrames;
        MusicPhase = true;
    }
    if (!Reads.empty() && Reads.back().order >= StopAtOrder) QuitFlag = 1;
    if (DrawnFrames > FrameLimit) QuitFlag = 1;
}

// How long the embedded song plays before the position first shows the order,
// from the offline rendering of its blocks.
double SecondsUntilOrder(int order) {
    if (!LoadOfflineModule(ModuleImage, ModuleImageSize, SourceMemory)) return -1;
    int16_t block[2048];
    int blocks = 0;
    while (blocks < 100000 && RenderNextBlock(block) &&
           static_cast<int>(RenderedPosition() >> 16) < order)
        ++blocks;
    UnloadOfflineModule();
    return blocks * 1024 / 48000.0;
}

TEST(MusicStart, TheSongStartsAfterTheConsoleAndItsPositionAdvancesOrderByOrder) {
    std::string audioFile = testing::TempDir() + std::to_string(getpid()) + "_music_start_disk.raw";
    std::remove(audioFile.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audioFile.c_str(), 1);
    ASSERT_TRUE(OpenTestGlContext(128, 96)) << TestGlContextError();

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetStartupRenderState();
    SetTickSource(&PacedClock);
    FrameLoopWatchers = {nullptr, CountDrawnFrame};
    SongPositionWatcher = WatchSongPosition;
    SetDemoStage(ConsoleStage);
    SetConsoleStep(-3);
    TypingCursor = 0;
    TypingTick = 0;
    // Orders 0 and 1 last 7.68 s each; order 2 is heard after about 15.7 s,
    // some 1000 frames. Stop there, or give up well after.
    FrameLimit = 1123 + 64 * 25;
    RunFrameLoop(nullptr);

    StopModule();
    SongPositionWatcher = nullptr;
    FrameLoopWatchers = {};
    SetTickSource(nullptr);
    unsetenv("SDL_AUDIODRIVER");

    // 1122 console frames, then the frame of step 9 starts the music and
    // leaves the console stage; the song position is read from the next frame on.
    EXPECT_EQ(MusicStartFrame, 1123);
    EXPECT_EQ(HandOverFrame, 1123);
    ASSERT_FALSE(Reads.empty());
    EXPECT_EQ(Reads.front().frame, 1124);
    EXPECT_EQ(Reads.front().order, 0);
    EXPECT_LE(Reads.front().row, 1);
    for (size_t i = 1; i < Reads.size(); ++i) {
        EXPECT_EQ(Reads[i].frame, Reads[i - 1].frame + 1) << "one read per drawn frame";
        const Read& a = Reads[i - 1];
        const Read& b = Reads[i];
        bool sameOrder = b.order == a.order && b.row >= a.row;
        bool nextOrder = b.order == a.order + 1 && b.row <= 1;
        ASSERT_TRUE(sameOrder || nextOrder)
            << "frame " << b.frame << ": order " << a.order << " row " << a.row << " to order "
            << b.order << " row " << b.row;
    }
    EXPECT_EQ(Reads.back().order, 2) << "the song should have reached order 2 within 25 s";
    // Order 1 is heard when the audio of its first block plays: as long after
    // the start as the blocks before it last, to within a block and a frame
    // or two of pacing.
    double expected = SecondsUntilOrder(1);
    for (const Read& r : Reads) {
        if (r.order == 1) {
            double heard = std::chrono::duration<double>(r.when - Reads.front().when).count();
            std::printf("order 1 first read %.3f s after the music's first read; its audio starts "
                        "%.3f s into the song\n",
                        heard, expected);
            EXPECT_NEAR(heard, expected, 0.15);
            break;
        }
    }

    // The device played the music, not silence.
    FILE* file = std::fopen(audioFile.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<int16_t> samples(48000 * 2 * 10);
    samples.resize(std::fread(samples.data(), 2, samples.size(), file));
    std::fclose(file);
    double sum = 0;
    for (int16_t s : samples)
        sum += static_cast<double>(s) * s;
    EXPECT_GT(samples.size(), 48000u * 2 * 5);
    EXPECT_GT(sum / samples.size(), 100.0 * 100.0) << "the audio file is (nearly) silent";
    std::remove(audioFile.c_str());
}

} // namespace
