// Several players in one process: each owns its song, mixer, output buffer
// and position ring, so a live player and an offline render, or two live
// players, run at the same time without touching each other, and each one's
// audio is exactly what it makes alone.
//
// The live players play on recording devices (recording_device.h).
#include "platform/sleep.h"
#include "platform/sound.h"
#include "player/interface.h"
#include "player/offline.h"
#include "player/output.h"
#include "player/playback.h"
#include "tests/player/recording_device.h"
#include "tools/xmwriter/xmwriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <vector>

namespace {

// A looped square wave.
XmInstrument SquareInstrument(int16_t level, int halfPeriod) {
    // The first half period is high and the second low: a halfPeriod of 16 gives 32 samples, 16 at
    // level and 16 at -level.
    XmSample sample;
    for (int i = 0; i < 2 * halfPeriod; ++i)
        sample.data.push_back(int16_t(i < halfPeriod ? level : -level));
    // The loop spans the whole sample, so a held note goes on without a step at the seam; its
    // length must stay equal to the number of samples pushed above.
    sample.loopType = 1;
    sample.loopStart = 0;
    sample.loopLength = uint32_t(2 * halfPeriod);
    return MakeXmInstrument(sample);
}

// Two songs that differ in everything that is mixed: channels, speed, tempo,
// notes, volume slides and panning.
std::vector<uint8_t> SongA() {
    XmModule m = MakeXmModule(1, 32);
    m.name = "song a";
    m.tempo = 3;
    m.bpm = 125;
    // The one pattern is played twice, 64 rows in all.
    m.orders = {0, 0};
    // The note climbs a semitone a row and starts over every twelfth: 37 on row 0, 48 on row 11,
    // 37 again on row 12.
    for (uint16_t r = 0; r < 32; ++r)
        XmCellAt(m, 0, r, 0) = {uint8_t(37 + r % 12), 1, 0, 0xA, 0x02};
    m.instruments.push_back(SquareInstrument(100, 16));
    return WriteXm(m);
}

// Three channels that change on different rows: the first pans from 0 on row 0 to 240 on row 15,
// the second has notes on every fourth row and the third on every third, so all three start a note
// together only on rows 0 and 12.
std::vector<uint8_t> SongB() {
    XmModule m = MakeXmModule(3, 16);
    m.name = "song b";
    m.tempo = 5;
    m.bpm = 140;
    m.orders = {0, 0, 0};
    for (uint16_t r = 0; r < 16; ++r) {
        XmCellAt(m, 0, r, 0) = {uint8_t(49 + r % 5), 1, 0, 0x8, uint8_t(r * 16)};
        if (r % 4 == 0) XmCellAt(m, 0, r, 1) = {61, 2, 0x30, 0x4, 0x44};
        if (r % 3 == 0) XmCellAt(m, 0, r, 2) = {25, 1, 0, 0, 0};
    }
    // The order of these two lines sets the numbers the cells use: the long wave is instrument 1,
    // the short one instrument 2.
    m.instruments.push_back(SquareInstrument(90, 24));
    m.instruments.push_back(SquareInstrument(60, 7));
    return WriteXm(m);
}

// Stops the player before freeing it, so that no output thread is left working on a deleted
// player, also when a failed ASSERT leaves the test early. unique_ptr skips the deleter for a null
// pointer.
struct PlayerDeleter {
    void operator()(Player* player) const {
        StopPlayer(*player);
        delete player;
    }
};
using PlayerPointer = std::unique_ptr<Player, PlayerDeleter>;
// Null when the memory cannot be had; callers check before use.
PlayerPointer NewPlayer() {
    return PlayerPointer(new (std::nothrow) Player());
}

// The song alone on a fresh player: its first `blocks` blocks.
std::vector<int16_t> RenderAlone(const std::vector<uint8_t>& image, int blocks) {
    // A failed load gives an empty result and a song that ends early a short one. The flags must
    // match those of the playing under test, since the samples are compared one for one.
    PlayerPointer player = NewPlayer();
    std::vector<int16_t> samples;
    if (!player ||
        !LoadPlayerModule(*player, image.data(), image.size(), SourceMemory | TrackerFaithful))
        return samples;
    int16_t block[BlockSamples];
    for (int i = 0; i < blocks && RenderPlayerBlock(*player, block); ++i)
        samples.insert(samples.end(), block, block + BlockSamples);
    return samples;
}

// Polls the device's counter and gives up after 20 seconds, so an output thread that hangs fails
// the test instead of blocking it.
bool WaitForBlocks(const RecordingDevice& device, uint32_t blocks) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (device.blocksRecorded.load() < blocks) {
        if (std::chrono::steady_clock::now() > until) return false;
        SleepMilliseconds(2);
    }
    return true;
}

// The demo's player is stopped before the backend is changed, so it never runs across the switch.
// Volume step 25 is full scale, which lets a recording equal an offline render sample for sample.
class Players : public testing::Test {
  protected:
    void SetUp() override {
        StopModule();
        ResetRecordingDevices();
        UseSoundBackend(&RecordingBackend);
        SetOutputVolume(25);
    }
    void TearDown() override {
        StopModule();
        UseSoundBackend(nullptr);
    }
};

// At 1024 frames a block this is 122880 frames, 2.56 s at 48 kHz. Song A lasts 180 blocks (64 rows
// of 2880 frames) and song B about 200, so neither reaches its end.
constexpr int Blocks = 120;

TEST_F(Players, AnOfflineRenderRunsWhileTheLivePlayerPlaysAndEachIsTheSongAlone) {
    std::vector<uint8_t> live = SongA(), offline = SongB();
    std::vector<int16_t> liveAlone = RenderAlone(live, Blocks),
                         offlineAlone = RenderAlone(offline, Blocks);
    ASSERT_EQ(liveAlone.size(), size_t(Blocks) * BlockSamples);
    ASSERT_EQ(offlineAlone.size(), size_t(Blocks) * BlockSamples);
    // If the two songs sounded alike, audio swapped between the players would go unnoticed.
    ASSERT_NE(liveAlone, offlineAlone);

    // The demo's player plays live; a second one renders at the same time.
    ASSERT_NE(PlayModule(live.data(), live.size(), SourceMemory | TrackerFaithful), 0);
    PlayerPointer render = NewPlayer();
    ASSERT_TRUE(render);
    ASSERT_TRUE(
        LoadPlayerModule(*render, offline.data(), offline.size(), SourceMemory | TrackerFaithful));
    std::vector<int16_t> rendered;
    int16_t block[BlockSamples];
    // Read anew in each round, so after the loop it holds what the live player had recorded by the
    // end of the render.
    uint32_t liveBlocksDuring = 0;
    for (int i = 0; i < Blocks; ++i) {
        ASSERT_TRUE(RenderPlayerBlock(*render, block));
        rendered.insert(rendered.end(), block, block + BlockSamples);
        // Give the output thread room to mix in between.
        if (i % 8 == 0) SleepMilliseconds(6);
        liveBlocksDuring = Devices[0].blocksRecorded.load();
    }
    EXPECT_GT(liveBlocksDuring, 4u) << "the live player did not play while the render ran";
    EXPECT_STREQ(GetModuleTitle(), "song a")
        << "the render must not change the live player's title";
    // Stopping earlier would cut the recording short of the 120 blocks compared below.
    ASSERT_TRUE(WaitForBlocks(Devices[0], Blocks));
    StopModule();

    EXPECT_TRUE(rendered == offlineAlone) << "the render differs from the song rendered alone";
    // The device may have recorded more than was asked for, so only the beginning is compared;
    // this check keeps std::equal from reading past the end.
    ASSERT_GE(Devices[0].recorded.size(), liveAlone.size());
    EXPECT_TRUE(std::equal(liveAlone.begin(), liveAlone.end(), Devices[0].recorded.begin()))
        << "the live player's audio differs from its song rendered alone";
    // A second open would mean that the offline render had taken a sound device too.
    EXPECT_EQ(Devices[0].opens.load(), 1);
    EXPECT_EQ(Devices[0].closes.load(), 1);
}

TEST_F(Players, TwoLivePlayersPlayAtOnceEachThroughItsOwnDevice) {
    std::vector<uint8_t> songs[2] = {SongA(), SongB()};
    // Started in turn, so that player 0 gets the first device and player 1 the second.
    PlayerPointer players[2] = {NewPlayer(), NewPlayer()};
    for (int p = 0; p < 2; ++p) {
        ASSERT_TRUE(players[p]);
        // The fixture sets the volume of the demo's player only; each of these has its own.
        SetPlayerVolume(*players[p], 25);
        ASSERT_NE(PlayPlayerModule(*players[p], songs[p].data(), songs[p].size(),
                                   SourceMemory | TrackerFaithful),
                  0);
    }
    EXPECT_STREQ(GetPlayerTitle(*players[0]), "song a");
    EXPECT_STREQ(GetPlayerTitle(*players[1]), "song b");
    EXPECT_STREQ(GetModuleTitle(), "") << "the demo's player plays nothing";
    ASSERT_TRUE(WaitForBlocks(Devices[0], Blocks));
    ASSERT_TRUE(WaitForBlocks(Devices[1], Blocks));
    StopPlayer(*players[0]);
    EXPECT_TRUE(PlayerOutputRuns(*players[1])) << "stopping one player stopped the other";
    StopPlayer(*players[1]);

    // The references are rendered after both players have stopped, with the same flags.
    for (int p = 0; p < 2; ++p) {
        std::vector<int16_t> alone = RenderAlone(songs[p], Blocks);
        ASSERT_GE(Devices[p].recorded.size(), alone.size());
        EXPECT_TRUE(std::equal(alone.begin(), alone.end(), Devices[p].recorded.begin()))
            << "player " << p << " did not play its song as it sounds alone";
        EXPECT_EQ(Devices[p].closes.load(), 1) << "player " << p;
    }
}

} // namespace
