// The player's outside: starting, stopping, pausing, jumping, the volume
// steps, and above all that the published song position describes the block
// the device is playing.
//
// Most cases run on a virtual sound device whose play cursor the test moves
// by hand, one block at a time, and which records what it "played": that
// makes every figure exact. The last cases run on SDL's dummy driver with the
// real output thread polling a real cursor, as the ThreadSanitizer build does.
#include "player/interface.h"

#include "platform/resources.h"
#include "platform/sleep.h"
#include "platform/sound.h"
#include "player/offline.h"
#include "player/playback.h"
#include "tools/xmwriter/xmwriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr uint32_t BlockSamples = 2048; // one 1024-frame stereo block
constexpr uint32_t BlockBytes = 4096;

// --- the virtual device -----------------------------------------------------

struct VirtualDevice {
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    std::atomic<int> resets{0};
    std::atomic<int> refusePlay{0};
    std::atomic<const int16_t*> data{nullptr};
    std::atomic<uint32_t> cursor{0};
    std::atomic<uint32_t> positionCalls{0};
};
VirtualDevice Virtual;

SoundDevice* AsDevice() {
    return reinterpret_cast<SoundDevice*>(&Virtual);
}

SoundDevice* VirtualOpen(const SoundFormat* format) {
    if (format->framesPerSecond != 48000 || format->channels != 2 || format->bitsPerSample != 16)
        return nullptr;
    Virtual.opens++;
    return AsDevice();
}
int VirtualPlay(SoundDevice*, const void* data, uint32_t length, int looping) {
    if (Virtual.refusePlay || length != 65536 || !looping) return 0;
    Virtual.cursor = 0;
    Virtual.data = static_cast<const int16_t*>(data);
    return 1;
}
int VirtualPosition(SoundDevice*, uint32_t* bytes) {
    Virtual.positionCalls++;
    *bytes = Virtual.cursor.fetch_add(0);
    return 1;
}
void VirtualReset(SoundDevice*) {
    Virtual.resets++;
    Virtual.data = nullptr;
    Virtual.cursor = 0;
}
void VirtualClose(SoundDevice*) {
    Virtual.closes++;
}
int VirtualSilent(SoundDevice*) {
    return 0;
}

const SoundBackend VirtualBackend = {VirtualOpen,  VirtualPlay,  VirtualPosition,
                                     VirtualReset, VirtualClose, VirtualSilent};

bool WaitUntil(bool (*done)(), int milliseconds = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        SleepMilliseconds(1);
    }
    return true;
}

uint32_t CallsAtAdvance;
// Also done when the device was reset: a one-time song ended and the thread
// is gone.
bool RefilledSinceAdvance() {
    return Virtual.positionCalls.load() >= CallsAtAdvance + 2 || !Virtual.data.load();
}

// Plays the block under the cursor into heard, moves the cursor on by one
// block and waits until the output thread has seen the move and refilled.
// The thread reads the cursor once, mixes what the device has left behind,
// and reads it again: two reads after the move mean the refill is done.
bool HearBlock(std::vector<int16_t>* heard) {
    const int16_t* buffer = Virtual.data.load();
    if (!buffer) return false;
    uint32_t cursor = Virtual.cursor.load();
    const int16_t* block = buffer + ((cursor / BlockBytes) % 16) * BlockSamples;
    if (heard) heard->insert(heard->end(), block, block + BlockSamples);
    Virtual.cursor.fetch_add(BlockBytes);
    CallsAtAdvance = Virtual.positionCalls.load();
    return WaitUntil(RefilledSinceAdvance);
}

class PlayerInterface : public testing::Test {
  protected:
    void SetUp() override {
        StopModule();
        UseSoundBackend(&VirtualBackend);
        Virtual.refusePlay = 0;
        SetOutputVolume(25);
    }
    void TearDown() override {
        StopModule();
        UseSoundBackend(nullptr);
    }
};

// --- test modules -----------------------------------------------------------

// A looped square wave, loud enough that every row with a note is far from
// silence.
XmInstrument SquareInstrument() {
    XmSample sample;
    for (int i = 0; i < 64; ++i)
        sample.data.push_back(i < 32 ? 100 : -100);
    sample.loopType = 1;
    sample.loopStart = 0;
    sample.loopLength = 64;
    return MakeXmInstrument(sample);
}

// orderCount orders, each its own pattern of `rows` rows, a note on every
// row so the rows differ in pitch; speed and BPM as given.
std::vector<uint8_t> MakeSong(int orderCount, uint16_t rows, uint16_t speed, uint16_t bpm) {
    XmModule module = MakeXmModule(1, rows);
    module.name = "interface test";
    module.tempo = speed;
    module.bpm = bpm;
    module.orders.clear();
    for (int o = 0; o < orderCount; ++o) {
        module.orders.push_back(static_cast<uint8_t>(o));
        for (uint16_t r = 0; r < rows; ++r) {
            XmCell& cell = XmCellAt(module, o, r, 0);
            cell.note = static_cast<uint8_t>(37 + (o * rows + r) % 24);
            cell.instrument = 1;
        }
        module.patterns[o].rows = rows;
    }
    module.instruments.push_back(SquareInstrument());
    return WriteXm(module);
}

// The song rendered without a device: every block and the position published
// with it.
struct OfflineSong {
    std::vector<int16_t> samples;
    std::vector<uint32_t> positions;
};

OfflineSong RenderOffline(const std::vector<uint8_t>& image, int blocks, uint32_t flags = 0) {
    OfflineSong song;
    if (!LoadOfflineModule(image.data(), image.size(), SourceMemory | flags)) return song;
    int16_t block[BlockSamples];
    for (int i = 0; i < blocks && RenderNextBlock(block); ++i) {
        song.samples.insert(song.samples.end(), block, block + BlockSamples);
        song.positions.push_back(RenderedPosition());
    }
    UnloadOfflineModule();
    return song;
}

bool IsSilent(const int16_t* samples, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (samples[i] != 0) return false;
    return true;
}

// --- cases ------------------------------------------------------------------

TEST_F(PlayerInterface, RightAfterStartThePositionIsThatAtTheEndOfBlockZero) {
    struct Case {
        uint16_t speed, bpm;
        uint32_t expected; // position at the end of the first block
    };
    // 5760 frames per row: still row 0. Speed 1 at BPM 255 is 470 frames per
    // row, so the first block ends in row 2; reading the newest block mixed
    // instead would give row 34.
    const Case cases[] = {{6, 125, 0}, {1, 255, 2}};
    for (const Case& c : cases) {
        std::vector<uint8_t> image = MakeSong(1, 64, c.speed, c.bpm);
        ASSERT_NE(PlayModule(image.data(), image.size(), SourceMemory), 0);
        EXPECT_EQ(GetMusicPosition(), c.expected) << "speed " << c.speed;
        EXPECT_STREQ(GetModuleTitle(), "interface test");
        EXPECT_GT(GetPlayTime(), 300u) << "16 blocks are 341 ms of mixed audio";
        EXPECT_NE(GetOutputLevels(), 0u);
        StopModule();
    }
}

TEST_F(PlayerInterface, TheHeardAudioIsTheOfflineSongAndThePositionIsItsBlocksPosition) {
    std::vector<uint8_t> image = MakeSong(3, 8, 2, 125); // 1920 frames per row
    OfflineSong reference = RenderOffline(image, 60);
    ASSERT_EQ(reference.positions.size(), 60u);
    ASSERT_NE(PlayModule(image.data(), image.size(), SourceMemory), 0);
    std::vector<int16_t> heard;
    for (int n = 0; n < 40; ++n) {
        // The block under the cursor is song block n.
        ASSERT_EQ(GetMusicPosition(), reference.positions[n]) << "at block " << n;
        ASSERT_TRUE(HearBlock(&heard));
    }
    ASSERT_EQ(heard.size(), 40u * BlockSamples);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), reference.samples.begin()))
        << "the device played something else than the song's blocks";
}

TEST_F(PlayerInterface, AfterStopEverythingReadsIdle) {
    std::vector<uint8_t> image = MakeSong(2, 8, 1, 125);
    ASSERT_NE(PlayModule(image.data(), image.size(), SourceMemory), 0);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(HearBlock(nullptr));
    ASSERT_NE(GetMusicPosition(), 0u);
    StopModule();
    EXPECT_EQ(GetMusicPosition(), 0u);
    EXPECT_EQ(GetOutputLevels(), 0u);
    EXPECT_STREQ(GetModuleTitle(), "");
    EXPECT_EQ(GetPlayTime(), 0u);
    EXPECT_EQ(Virtual.opens.load(), Virtual.closes.load()) << "the device must be closed";
    // Idle stop does nothing, and a null source only stops.
    StopModule();
    ASSERT_NE(PlayModule(image.data(), image.size(), SourceMemory), 0);
    EXPECT_EQ(PlayModule(nullptr, 0, SourceMemory), 0);
    EXPECT_STREQ(GetModuleTitle(), "");
    EXPECT_EQ(Virtual.opens.load(), Virtual.closes.load());
}

TEST_F(PlayerInterface, VolumeStepsFollowTheTwoDecibelTable) {
    for (uint32_t step = 1; step <= 25; ++step) {
        SetOutputVolume(step);
        uint32_t expected =
            static_cast<uint32_t>(std::lround(32768.0 * std::pow(10.0, (step - 25.0) / 10.0)));
        EXPECT_EQ(DefaultPlayer.outputVolume.load(), expected) << "step " << step;
    }
    SetOutputVolume(30);
    EXPECT_EQ(DefaultPlayer.outputVolume.load(), 32768u);
    SetOutputVolume(0xFFFFFFFFu);
    EXPECT_EQ(DefaultPlayer.outputVolume.load(), 32768u) << "the step is taken as unsigned";
    // Step 0 is faint, not "never set": the next start must keep it.
    SetOutputVolume(0);
    EXPECT_EQ(DefaultPlayer.outputVolume.load(), 1u);
    std::vector<uint8_t> image = MakeSong(1, 8, 6, 125);
    ASSERT_NE(PlayModule(image.data(), image.size(), SourceMemory), 0);
    EXPECT_EQ(DefaultPlayer.outputVolume.load(), 1u);
    StopModule();
    EXPECT_EQ(DefaultPlayer.outputVolume.load(), 1u) << "the setting survives a stop";
}

TEST_F(PlayerInterface, AVolumeChangeActsOnTheBlocksMixedAfterIt) {
    std::vector<uint8_t> image = MakeSong(1, 64, 6, 125);
    OfflineSong reference = RenderOffline(image, 40);
    ASSERT_NE(PlayModule(image.data(), image.size(), SourceMemory), 0);
    SetOutputVolume(22); // 16423: half the amplitude
    std::vector<int16_t> heard;
    for (int n = 0; n < 34; ++n)
        ASSERT_TRUE(HearBlock(&heard));
    // Blocks 0..15 were mixed before the change; block 16 on after it.
    EXPECT_TRUE(
        std::equal(heard.begin(), heard.begin() + 16 * BlockSamples, reference.samples.begin()));
    for (size_t i = 16 * BlockSamples; i < heard.size(); ++i) {
        int expected = static_cast<int>(std::abs(reference.samples[i]) * 16423 / 32768);
        if (std::abs(heard[i]) != expected) {
            ADD_FAILURE() << "sample " << i << ": " << heard[i] << " instead of +-" << expected;
            break;
        }
    }
}

TEST_F(PlayerInterface, StartPausedPlaysSilenceAndTheSongStartsAboutOneBufferAfterResume) {
    std::vector<uint8_t> image = MakeSong(2, 16, 3, 125);
    OfflineSong reference = RenderOffline(image, 8);
    ASSERT_NE(PlayModule(image.data(), image.size(), SourceMemory | StartPaused), 0);
    EXPECT_EQ(GetMusicPosition(), 0u);
    EXPECT_EQ(GetPlayTime(), 0u) << "nothing of the song is mixed while paused";
    std::vector<int16_t> heard;
    for (int n = 0; n < 21; ++n)
        ASSERT_TRUE(HearBlock(&heard));
    EXPECT_TRUE(IsSilent(heard.data(), heard.size()));
    EXPECT_EQ(GetMusicPosition(), 0u) << "the position stands still while paused";

    ResumeModule();
    heard.clear();
    for (int n = 0; n < 20; ++n)
        ASSERT_TRUE(HearBlock(&heard));
    size_t first = 0;
    while (first < heard.size() && heard[first] == 0)
        ++first;
    ASSERT_LT(first, heard.size()) << "the song never started";
    // The whole buffer of silence mixed before the resume plays out first.
    EXPECT_EQ(first / BlockSamples, 16u);
    // From there on it is the song from its start, untouched by the pause.
    size_t start = (first / BlockSamples) * BlockSamples;
    size_t count = std::min(heard.size() - start, reference.samples.size());
    EXPECT_TRUE(std::equal(heard.begin() + start, heard.begin() + start + count,
                           reference.samples.begin()));
}

TEST_F(PlayerInterface, APlayOnceSongThatEndsWithinTheFirstBufferFailsToStart) {
    // One order of four rows at 470 frames per row: over within two blocks.
    std::vector<uint8_t> shortSong = MakeSong(1, 4, 1, 255);
    EXPECT_EQ(PlayModule(shortSong.data(), shortSong.size(), SourceMemory | PlayOnce), 0);
    EXPECT_EQ(GetMusicPosition(), 0u);
    EXPECT_STREQ(GetModuleTitle(), "");
    EXPECT_EQ(GetPlayTime(), 0u);
    EXPECT_EQ(Virtual.opens.load(), Virtual.closes.load())
        << "a failed start must leave no device open";
    // The same song loops happily without PlayOnce.
    EXPECT_NE(PlayModule(shortSong.data(), shortSong.size(), SourceMemory), 0);
}

bool TornDown() {
    return GetMusicPosition() == 0 && GetPlayTime() == 0 &&
           Virtual.closes.load() == Virtual.opens.load();
}

TEST_F(PlayerInterface, APlayOnceSongTearsItselfDownAtItsEnd) {
    // 2 orders x 8 rows x 1920 frames: 30 blocks of song.
    std::vector<uint8_t> image = MakeSong(2, 8, 2, 125);
    ASSERT_NE(PlayModule(image.data(), image.size(), SourceMemory | PlayOnce), 0);
    int closesBefore = Virtual.closes.load();
    int blocks = 0;
    while (Virtual.data.load() && blocks < 100) {
        HearBlock(nullptr);
        ++blocks;
    }
    EXPECT_LT(blocks, 100) << "the song never ended";
    // The end is reached while mixing, 16 blocks ahead of the cursor.
    EXPECT_LE(blocks, 16);
    // The device is reset first; the rest of the teardown follows on the
    // output thread.
    EXPECT_TRUE(WaitUntil(TornDown))
        << "position " << GetMusicPosition() << ", play time " << GetPlayTime();
    EXPECT_EQ(Virtual.closes.load(), closesBefore + 1);
    EXPECT_STREQ(GetModuleTitle(), "");
    StopModule(); // waits for the thread that ended itself
    EXPECT_EQ(Virtual.closes.load(), closesBefore + 1) << "closed twice";
}

TEST_F(PlayerInterface, JumpToOrderContinuesAtRowZeroOfThatOrder) {
    std::vector<uint8_t> image = MakeSong(4, 32, 3, 125); // 2880 frames per row
    struct Case {
        uint32_t argument, order;
    };
    // The low 16 bits are the order; an order beyond the song is order 0.
    const Case cases[] = {{2, 2}, {0x10003, 3}, {4, 0}, {1000, 0}};
    for (const Case& c : cases) {
        ASSERT_NE(PlayModule(image.data(), image.size(), SourceMemory), 0);
        for (int n = 0; n < 20; ++n)
            ASSERT_TRUE(HearBlock(nullptr)); // well into order 0
        uint32_t before = GetMusicPosition();
        ASSERT_EQ(before >> 16, 0u);
        ASSERT_GT(before & 0xFFFF, 5u);
        JumpToOrder(c.argument);
        // The jump is mixed at once but heard a buffer later; the first new
        // position heard is row 0 (or 1) of the target.
        uint32_t position = before;
        int n = 0;
        for (; n < 40; ++n) {
            ASSERT_TRUE(HearBlock(nullptr));
            position = GetMusicPosition();
            if ((position & 0xFFFF) < (before & 0xFFFF)) break;
        }
        EXPECT_EQ(position >> 16, c.order) << "argument " << c.argument;
        EXPECT_LE(position & 0xFFFF, 1u);
        EXPECT_GE(n, 14) << "heard before the queued audio played out";
        StopModule();
    }
}

TEST_F(PlayerInterface, PauseHoldsTheSongAndResumeContinuesWhereItStopped) {
    std::vector<uint8_t> image = MakeSong(2, 16, 3, 125);
    OfflineSong reference = RenderOffline(image, 60);
    ASSERT_NE(PlayModule(image.data(), image.size(), SourceMemory), 0);
    std::vector<int16_t> heard;
    for (int n = 0; n < 4; ++n)
        ASSERT_TRUE(HearBlock(&heard));
    PauseModule();
    for (int n = 0; n < 40; ++n)
        ASSERT_TRUE(HearBlock(&heard));
    ResumeModule();
    for (int n = 0; n < 40; ++n)
        ASSERT_TRUE(HearBlock(&heard));
    // Without the silence, what was heard is the song without a gap or a
    // repeat: the pause neither lost nor doubled any of it.
    std::vector<int16_t> song;
    for (size_t b = 0; b < heard.size() / BlockSamples; ++b) {
        const int16_t* block = heard.data() + b * BlockSamples;
        if (!IsSilent(block, BlockSamples)) song.insert(song.end(), block, block + BlockSamples);
    }
    ASSERT_GE(song.size(), 40u * BlockSamples);
    EXPECT_TRUE(
        std::equal(song.begin(), song.begin() + 40 * BlockSamples, reference.samples.begin()));
}

// The read index stands still while paused blocks are mixed, so afterwards it
// trails the device by those k blocks: once the queue holds song blocks
// again, the position published is that of the block 16 - k blocks ahead of
// the one heard.
TEST_F(PlayerInterface, AfterAPauseOfKBlocksThePositionRunsAheadBySixteenMinusK) {
    std::vector<uint8_t> image = MakeSong(2, 16, 3, 125);
    OfflineSong reference = RenderOffline(image, 120);
    for (int k : {1, 5, 12}) {
        ASSERT_NE(PlayModule(image.data(), image.size(), SourceMemory), 0);
        std::vector<int16_t> heard;
        for (int n = 0; n < 3; ++n)
            ASSERT_TRUE(HearBlock(&heard));
        PauseModule();
        for (int n = 0; n < k; ++n)
            ASSERT_TRUE(HearBlock(&heard));
        ResumeModule();
        for (int n = 0; n < 40; ++n)
            ASSERT_TRUE(HearBlock(&heard));
        size_t songBlocks = 0;
        for (size_t b = 0; b < heard.size() / BlockSamples; ++b)
            songBlocks += !IsSilent(heard.data() + b * BlockSamples, BlockSamples);
        // The block under the cursor now is song block songBlocks.
        EXPECT_EQ(GetMusicPosition(), reference.positions[songBlocks + 16 - k]) << "k = " << k;
        StopModule();
    }
}

TEST_F(PlayerInterface, AFailedStartUndoesEverything) {
    std::vector<uint8_t> image = MakeSong(1, 8, 6, 125);
    Virtual.refusePlay = 1;
    EXPECT_EQ(PlayModule(image.data(), image.size(), SourceMemory), 0);
    EXPECT_EQ(Virtual.opens.load(), Virtual.closes.load());
    EXPECT_STREQ(GetModuleTitle(), "");
    EXPECT_EQ(GetMusicPosition(), 0u);
    Virtual.refusePlay = 0;
    // A rejected module (no channels), an empty image and a missing file.
    XmModule noChannels = MakeXmModule(1, 8);
    noChannels.channelField = 0;
    std::vector<uint8_t> rejected = WriteXm(noChannels);
    EXPECT_EQ(PlayModule(rejected.data(), rejected.size(), SourceMemory), 0);
    EXPECT_EQ(PlayModule(image.data(), 0, SourceMemory), 0);
    EXPECT_EQ(PlayModule("/no/such/module.xm", 0, SourceFile), 0);
    EXPECT_EQ(Virtual.opens.load(), Virtual.closes.load());
    EXPECT_EQ(DefaultPlayer.playTime.load(), 0u);
}

TEST_F(PlayerInterface, EverySourceKindPlays) {
    std::vector<uint8_t> image = MakeSong(1, 8, 6, 125);
    std::string path = testing::TempDir() + std::to_string(getpid()) + "_interface_test_song.xm";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);
    const ResourceEntry table[] = {{"song.xm", image.data(), static_cast<uint32_t>(image.size())}};
    RegisterResources(table, 1);
    struct Case {
        const void* source;
        uintptr_t size;
        uint32_t flags;
    };
    const Case cases[] = {
        {image.data(), image.size(), SourceMemory},
        {path.c_str(), 0, SourceFile},
        {"song.xm", 0, 0},
        {"song.xm", 0, PlayOnce | 32 | 64}, // unknown bits are ignored
    };
    for (const Case& c : cases) {
        EXPECT_NE(PlayModule(c.source, c.size, c.flags), 0) << "flags " << c.flags;
        EXPECT_STREQ(GetModuleTitle(), "interface test") << "flags " << c.flags;
    }
    EXPECT_EQ(PlayModule("no such resource", 0, 0), 0);
    RegisterResources(nullptr, 0);
    std::remove(path.c_str());
}

// --- the real output thread on SDL's dummy driver ---------------------------

class PlayerOnDummyDriver : public testing::Test {
  protected:
    void SetUp() override {
        StopModule();
        UseSoundBackend(nullptr);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SetOutputVolume(25);
    }
    void TearDown() override {
        StopModule();
        unsetenv("SDL_AUDIODRIVER");
    }
};

uint32_t FirstPosition;
bool PositionMoved() {
    return GetMusicPosition() != FirstPosition;
}

TEST_F(PlayerOnDummyDriver, ThePublishedPositionAdvancesInRealTime) {
    // 960 frames (20 ms) per row, 16 orders of 16 rows: 5.12 s, longer than
    // the wait below can take, so the position never wraps round to order 0
    // while it is measured.
    std::vector<uint8_t> image = MakeSong(16, 16, 1, 125);
    ASSERT_NE(PlayModule(image.data(), image.size(), SourceMemory), 0);
    FirstPosition = GetMusicPosition();
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil(PositionMoved, 3000));
    SleepMilliseconds(200);
    uint32_t later = GetMusicPosition();
    // 200 ms are 10 rows of 20 ms; the position must not race ahead either.
    auto elapsed = std::chrono::steady_clock::now() - started;
    uint32_t rowsPlayed = (later >> 16) * 16 + (later & 0xFFFF);
    uint32_t rowsAtMost =
        static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 20) +
        3;
    EXPECT_GE(rowsPlayed, 8u);
    EXPECT_LE(rowsPlayed, rowsAtMost);
}

// The main thread does everything the interface offers, as fast as it can,
// while the output thread plays; ThreadSanitizer watches.
TEST_F(PlayerOnDummyDriver, EveryOperationWhileTheOutputThreadRuns) {
    std::vector<uint8_t> looping = MakeSong(4, 16, 1, 255);
    std::vector<uint8_t> once = MakeSong(2, 32, 1, 200); // ends by itself after about 0.4 s
    // What the main thread reads while the thread plays: some position past
    // the start and some sound must show up, and the title is always the
    // module's name or, once a one-time song has ended, empty.
    uint32_t positions = 0, levels = 0;
    bool titlesRight = true;
    auto readTitle = [&] {
        std::string title = GetModuleTitle();
        if (title != "interface test" && !title.empty()) titlesRight = false;
    };
    for (int round = 0; round < 12; ++round) {
        const std::vector<uint8_t>& image = (round % 3 == 2) ? once : looping;
        uint32_t flags = SourceMemory;
        if (round % 3 == 2) flags |= PlayOnce;
        if (round % 4 == 1) flags |= StartPaused;
        ASSERT_NE(PlayModule(image.data(), image.size(), flags), 0) << "round " << round;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
            positions |= GetMusicPosition();
            levels |= GetOutputLevels();
            (void)GetPlayTime();
            readTitle();
            if (i % 50 == 0) JumpToOrder(static_cast<uint32_t>(i / 50));
            if (i % 70 == 0) PauseModule();
            if (i % 70 == 35) ResumeModule();
            if (i % 90 == 0) SetOutputVolume(static_cast<uint32_t>(i % 26));
            SleepMilliseconds(1);
        }
        ResumeModule();
        if (round % 2) StopModule(); // otherwise the next PlayModule stops it
    }
    // A one-time song left to end on its own, read all along.
    ASSERT_NE(PlayModule(once.data(), once.size(), SourceMemory | PlayOnce), 0);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until && GetPlayTime() != 0) {
        positions |= GetMusicPosition();
        levels |= GetOutputLevels();
        readTitle();
        SleepMilliseconds(1);
    }
    EXPECT_EQ(GetPlayTime(), 0u) << "the one-time song should have ended";
    EXPECT_STREQ(GetModuleTitle(), "");
    EXPECT_NE(positions, 0u);
    EXPECT_NE(levels, 0u);
    EXPECT_TRUE(titlesRight);
}

} // namespace
