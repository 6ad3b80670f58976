// The song sequencer: tick lengths, row order and every position change,
// the song's end, and what each mixed block publishes.
#include <gtest/gtest.h>

#include <cstring>

#include "playing_song.h"

namespace {

using Rows = std::vector<std::pair<int32_t, int32_t>>;

TEST(SetTempo, FramesPerTickFromTheBpm) {
    struct Case {
        uint32_t bpm, frames;
    } cases[] = {{125, 960},  {32, 3750}, {255, 470}, {0, 120000},
                 {1, 120000}, {65535, 1}, {500000, 1}};
    for (const Case& k : cases) {
        SongState song{};
        SetTempo(song, k.bpm);
        EXPECT_EQ(song.samplesPerTick, k.frames) << k.bpm;
    }
}

// Ticks and frames of the first row of a song whose row 0 holds the effect.
struct RowLength {
    int ticks;
    uint32_t frames;
};

RowLength FirstRowLength() {
    RowLength length{0, 0};
    do {
        StepTick();
        length.ticks += 1;
        length.frames += DefaultPlayer.song.samplesLeftInTick;
    } while (DefaultPlayer.song.tick != 0 && length.ticks < 10000);
    return length;
}

TEST(RowLength, SpeedTempoAndPatternDelay) {
    struct Case {
        uint16_t speed;
        uint8_t effect, parameter;
        int ticks;
        uint32_t frames;
    } cases[] = {
        {6, 0, 0, 6, 5760},        // 120 ms at BPM 125
        {1, 0, 0, 1, 960},         //
        {6, 0xF, 0x03, 3, 2880},   // the row's own speed change counts at once
        {6, 0xF, 0x00, 1, 960},    // speed 0: every tick is a row tick
        {6, 0xF, 0x20, 6, 22500},  // BPM 32: 3750 frames a tick, from the tick that set it
        {6, 0xE, 0xE2, 18, 17280}, // EE2: speed x 3 ticks
        {0, 0, 0, 1, 960},         // a header speed of 0 behaves like 1
        {31, 0xE, 0xEF, 31 * 16, 31 * 16 * 960},
    };
    for (const Case& k : cases) {
        XmModule m = ToneModule(1, 4, k.speed);
        XmCellAt(m, 0, 0, 0) = {49, 1, 0, k.effect, k.parameter};
        ASSERT_TRUE(LoadSong(m));
        RowLength length = FirstRowLength();
        EXPECT_EQ(length.ticks, k.ticks)
            << int(k.speed) << " " << std::hex << int(k.effect) << int(k.parameter);
        EXPECT_EQ(length.frames, k.frames)
            << int(k.speed) << " " << std::hex << int(k.effect) << int(k.parameter);
    }
}

TEST(RowLength, PatternDelayRunsTheEffectsOnEveryTickWithoutReadingTheRowAgain) {
    XmModule m = ToneModule(1, 4, 2);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0x61, 0xE, 0xE2}; // 0x61: -1 on every tick
    ASSERT_TRUE(LoadSong(m));
    FirstRowLength();
    EXPECT_EQ(Channel(0).volume, 64 - 6);
}

// A song of the given orders over patterns of the given row counts, speed 1.
XmModule SongOf(std::vector<uint8_t> orders, std::vector<uint16_t> rows, uint16_t channels = 2) {
    XmModule m = MakeXmModule(channels, rows[0]);
    m.tempo = 1;
    m.orders = orders;
    for (size_t p = 1; p < rows.size(); ++p) {
        XmPattern pattern;
        pattern.rows = rows[p];
        pattern.cells.assign(size_t(rows[p]) * channels, XmCell{});
        m.patterns.push_back(pattern);
    }
    return m;
}

TEST(SongOrder, DefaultStepsRestartAndJumps) {
    struct Case {
        const char* name;
        XmModule module;
        Rows rows;
    };
    std::vector<Case> cases;
    {
        XmModule m = SongOf({0, 1}, {2, 2});
        m.restartPosition = 1;
        cases.push_back(
            {"restart position", m, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 0}, {1, 1}, {1, 0}}});
    }
    {
        XmModule m = SongOf({0, 1}, {2, 2});
        m.restartPosition = 2;
        cases.push_back(
            {"restart at the song length", m, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}});
    }
    {
        XmModule m = SongOf({0}, {1});
        cases.push_back({"one order of one row", m, Rows(40, {0, 0})});
    }
    {
        XmModule m = SongOf({0, 1}, {4, 4});
        m.restartPosition = 1;
        XmCellAt(m, 1, 1, 0) = {0, 0, 0, 0xD, 0x00};
        cases.push_back({"D on the last order",
                         m,
                         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}});
    }
    {
        XmModule m = SongOf({0, 1, 0}, {4, 8});
        XmCellAt(m, 0, 0, 0) = {0, 0, 0, 0xD, 0x05};
        cases.push_back({"D into the next order", m, {{0, 0}, {1, 5}, {1, 6}, {1, 7}, {2, 0}}});
    }
    {
        XmModule m = SongOf({0, 1, 2}, {4, 4, 8});
        XmCellAt(m, 0, 1, 0) = {0, 0, 0, 0xB, 0x02};
        XmCellAt(m, 0, 1, 1) = {0, 0, 0, 0xD, 0x05};
        cases.push_back({"B then D", m, {{0, 0}, {0, 1}, {2, 5}, {2, 6}}});
    }
    {
        XmModule m = SongOf({0, 1, 2}, {4, 4, 8});
        XmCellAt(m, 0, 1, 0) = {0, 0, 0, 0xD, 0x05};
        XmCellAt(m, 0, 1, 1) = {0, 0, 0, 0xB, 0x02};
        cases.push_back({"D then B", m, {{0, 0}, {0, 1}, {2, 0}, {2, 1}}});
    }
    {
        XmModule m = SongOf({0, 1}, {4, 4});
        XmCellAt(m, 0, 1, 0) = {0, 0, 0, 0xB, 0x09};
        cases.push_back({"B beyond the song", m, {{0, 0}, {0, 1}, {0, 0}, {0, 1}}});
    }
    {
        XmModule m = SongOf({0}, {8});
        XmCellAt(m, 0, 2, 1) = {0, 0, 0, 0xE, 0x60};
        XmCellAt(m, 0, 5, 1) = {0, 0, 0, 0xE, 0x61};
        cases.push_back({"E60 then E61",
                         m,
                         {{0, 0},
                          {0, 1},
                          {0, 2},
                          {0, 3},
                          {0, 4},
                          {0, 5},
                          {0, 2},
                          {0, 3},
                          {0, 4},
                          {0, 5},
                          {0, 6},
                          {0, 7}}});
    }
    {
        XmModule m = SongOf({0}, {4});
        XmCellAt(m, 0, 1, 0) = {0, 0, 0, 0xE, 0x62};
        cases.push_back(
            {"E62 from the top", m, {{0, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 2}}});
    }
    // Rows at or beyond the row count of the pattern they land in play as its
    // row 0: the pattern's cells end there.
    {
        XmModule m = SongOf({0, 1}, {4, 16});
        XmCellAt(m, 0, 0, 0) = {0, 0, 0, 0xD, 0x63};
        cases.push_back({"D to row 63 of 16", m, {{0, 0}, {1, 0}, {1, 1}}});
    }
    {
        XmModule m = SongOf({0, 1}, {4, 16});
        XmCellAt(m, 0, 0, 0) = {0, 0, 0, 0xD, 0xFF};
        cases.push_back({"D to row 165", m, {{0, 0}, {1, 0}, {1, 1}}});
    }
    {
        XmModule m = SongOf({0, 1}, {4, 16});
        XmCellAt(m, 0, 0, 0) = {0, 0, 0, 0xD, 0x15};
        cases.push_back({"D to the last row", m, {{0, 0}, {1, 15}, {0, 0}}});
    }
    {
        XmModule m = SongOf({0, 1}, {64, 6});
        XmCellAt(m, 0, 40, 0) = {0, 0, 0, 0xE, 0x60}; // loop row 40, in the long pattern
        XmCellAt(m, 1, 3, 0) = {0, 0, 0, 0xE, 0x61};  // jumps there in the short one
        Rows rows;
        for (int r = 0; r < 64; ++r)
            rows.push_back({0, r});
        Rows tail = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 0}, {1, 1},
                     {1, 2}, {1, 3}, {1, 4}, {1, 5}, {0, 0}};
        rows.insert(rows.end(), tail.begin(), tail.end());
        cases.push_back({"E6 loop row beyond the pattern", m, rows});
    }
    for (Case& k : cases) {
        ASSERT_TRUE(LoadSong(k.module)) << k.name;
        EXPECT_EQ(RowsPlayed(int(k.rows.size())), k.rows) << k.name;
    }
}

TEST(SongOrder, RowsWithoutDataStepThroughWithoutTouchingTheChannels) {
    XmModule m = SongOf({0, 1, 2, 0}, {2, 3, 0}, 1);
    m.tempo = 3;
    m.instruments.push_back(MakeXmInstrument(SquareSample()));
    m.instruments[0].volumeEnvelope.points = {{0, 64}, {40, 0}};
    m.instruments[0].volumeEnvelope.type = EnvelopeOn;
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0, 0};
    XmCellAt(m, 0, 1, 0) = {0, 0, 0x61, 0x1, 0x02}; // slides still running at the pattern's end
    m.patterns[1].hasData = false;
    m.patterns[2].hasData = false;
    ASSERT_TRUE(LoadSong(m));
    for (int i = 0; i < 6; ++i)
        StepTick();
    ChannelState before = Channel(0);
    Rows rows;
    for (int i = 0; i < 12; ++i) {
        TickPosition p = StepTick();
        if (p.tick == 0) rows.push_back({p.order, p.row});
        if (p.order == 1 || p.order == 2) {
            ASSERT_EQ(std::memcmp(&before, &Channel(0), sizeof before), 0)
                << p.order << " " << p.row << " " << p.tick;
        }
    }
    EXPECT_EQ(rows, (Rows{{1, 0}, {1, 1}, {1, 2}, {2, 0}}));
    StepTick();
    EXPECT_EQ(DefaultPlayer.song.order,
              3); // order 3 plays pattern 0 again, and touches the channel
    EXPECT_NE(Channel(0).volumeEnvelope.level, before.volumeEnvelope.level);
}

TEST(SongEnd, PlayOnceEndsAtTheLastRowsFirstTickAndReleasesEverything) {
    struct Case {
        uint16_t rows, speed;
        int blocks;
    } cases[] = {{2, 1, 0}, {3, 1, 1}, {2, 6, 5}, {4, 6, 16}, {1, 6, 0}};
    for (const Case& k : cases) {
        XmModule m = ToneModule(1, k.rows, k.speed);
        m.name = "ending song";
        for (uint16_t r = 0; r < k.rows; ++r)
            XmCellAt(m, 0, r, 0) = {49, 1, 0, 0, 0};
        ASSERT_TRUE(LoadSong(m, PlayOnce));
        ASSERT_STREQ(DefaultPlayer.song.title, "ending song");
        static int16_t block[2048];
        int blocks = 0;
        while (blocks < 100 && RenderNextBlock(block))
            ++blocks;
        EXPECT_EQ(blocks, k.blocks) << k.rows << " rows at speed " << k.speed;
        EXPECT_EQ(DefaultPlayer.heap, nullptr);
        EXPECT_EQ(DefaultPlayer.mixIndex, 0u);
        EXPECT_NE(DefaultPlayer.stopRequest.load(), 0u);
        EXPECT_EQ(DefaultPlayer.playTime.load(), 0u);
        EXPECT_EQ(DefaultPlayer.positionReadIndex.load(), 0u);
        for (const PositionSlot& slot : DefaultPlayer.positionRing) {
            EXPECT_EQ(slot.position.load(), 0u);
            EXPECT_EQ(slot.levels.load(), 0u);
        }
        EXPECT_EQ(DefaultPlayer.song.title[0], 0);
        EXPECT_EQ(RenderedPosition(), 0u);
        EXPECT_FALSE(RenderNextBlock(block));
    }
}

TEST(SongEnd, WithoutPlayOnceTheSongGoesOnWithItsTempoAndGlobalVolume) {
    XmModule m = ToneModule(1, 2, 1);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0xF, 0x40}; // BPM 64
    XmCellAt(m, 0, 1, 0) = {0, 0, 0, 0x11, 0x01}; // global volume -1 per later tick
    m.tempo = 3;
    ASSERT_TRUE(LoadSong(m));
    for (int i = 0; i < 60; ++i)
        StepTick();
    EXPECT_EQ(DefaultPlayer.song.samplesPerTick, 120000u / 64);
    EXPECT_EQ(DefaultPlayer.song.GlobalVolume, 64 - 20);
}

// Played to its end, a song stops after its last row has played out, or
// just before it would come back to a row it has already played; a pattern
// loop's replays are not a coming back. The whole song is there and nothing
// of what follows: its length in frames is exact, whether or not it ends on
// a block boundary, and the block after the last one is not made.
TEST(SongEnd, PlayedToItsEndTheSongStopsWhereItEndsOrComesBack) {
    struct Cell {
        int order, row, channel;
        XmCell cell;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> orders; // of patterns 0 and 1, 4 rows each
        uint16_t restart;
        std::vector<Cell> cells;
        int rows; // rows of the song, 2 ticks of 960 frames each (1920 frames)
    } cases[] = {
        {"one order", {0}, 0, {}, 4},
        {"two orders, restart at 1", {0, 1}, 1, {}, 8},
        {"a jump back", {0, 1, 0}, 0, {{1, 2, 0, {0, 0, 0, 0xB, 0x00}}}, 4 + 3},
        {"a jump back to the same order", {0, 1}, 0, {{1, 1, 0, {0, 0, 0, 0xB, 0x01}}}, 4 + 2},
        {"a jump forward over an order", {0, 1, 0, 1}, 0, {{0, 1, 0, {0, 0, 0, 0xB, 0x03}}}, 2 + 4},
        {"a break on the last order", {0, 1}, 0, {{1, 0, 1, {0, 0, 0, 0xD, 0x02}}}, 4 + 1},
        {"a break to a row not played yet", {0, 1}, 0, {{0, 0, 0, {0, 0, 0, 0xD, 0x02}}}, 1 + 2},
        // E60 on row 1, E62 on row 2: rows 1 and 2 three times, then on.
        {"a pattern loop",
         {0, 1},
         0,
         {{0, 1, 0, {0, 0, 0, 0xE, 0x60}}, {0, 2, 0, {0, 0, 0, 0xE, 0x62}}},
         4 + 4 + 4},
        // A break and a loop in one row: the loop sets the row, the break the
        // order, so the song goes on to a row of order 1 it has not played.
        {"a pattern loop after a break",
         {0, 1},
         0,
         {{0, 1, 1, {0, 0, 0, 0xE, 0x60}},
          {0, 2, 0, {0, 0, 0, 0xD, 0x00}},
          {0, 2, 1, {0, 0, 0, 0xE, 0x61}}},
         3 + 3},
    };
    for (const Case& k : cases) {
        XmModule m = ToneModule(2, 4, 2);
        m.patterns.push_back(m.patterns[0]);
        m.orders = k.orders;
        m.restartPosition = k.restart;
        for (const Cell& c : k.cells) {
            // The order's pattern; both patterns start empty.
            XmCellAt(m, k.orders[c.order], uint16_t(c.row), uint16_t(c.channel)) = c.cell;
        }
        XmCellAt(m, 0, 3, 1) = {49, 1, 0, 0, 0};
        ASSERT_TRUE(LoadSong(m, PlayToSongEnd)) << k.name;
        static int16_t block[2048];
        uint64_t frames = 0;
        int blocks = 0, shortBlocks = 0;
        while (blocks < 1000 && RenderNextBlock(block)) {
            ++blocks;
            frames += RenderedFrames();
            shortBlocks += RenderedFrames() < 1024;
            // What follows the song's frames in its last block is silence.
            for (uint32_t i = 2 * RenderedFrames(); i < 2048; ++i)
                ASSERT_EQ(block[i], 0) << k.name;
        }
        EXPECT_EQ(frames, uint64_t(k.rows) * 1920) << k.name;
        EXPECT_EQ(blocks, (k.rows * 1920 + 1023) / 1024) << k.name;
        EXPECT_EQ(shortBlocks, k.rows * 1920 % 1024 ? 1 : 0) << k.name;
        EXPECT_EQ(DefaultPlayer.heap, nullptr) << k.name;
        EXPECT_FALSE(RenderNextBlock(block)) << k.name;
    }
    // Played once as well, the song stops where PlayOnce stops it.
    XmModule m = ToneModule(1, 4, 2);
    ASSERT_TRUE(LoadSong(m, PlayToSongEnd | PlayOnce));
    static int16_t block[2048];
    int blocks = 0;
    while (blocks < 100 && RenderNextBlock(block))
        ++blocks;
    EXPECT_EQ(blocks, 3 * 1920 / 1024);
}

// A pattern without data may give any row count in its header, more than
// 256 too; played to its end, the song plays every one of those rows, and
// a jump back at the end still ends it.
TEST(SongEnd, PlayedToItsEndAPatternWithoutDataPlaysAllItsRows) {
    for (bool jumpBack : {false, true}) {
        XmModule m = SongOf({0, 1}, {300, 4}, 1);
        m.patterns[0].hasData = false;
        if (jumpBack) XmCellAt(m, 1, 3, 0) = {0, 0, 0, 0xB, 0x00};
        ASSERT_TRUE(LoadSong(m, PlayToSongEnd));
        static int16_t block[2048];
        uint64_t frames = 0;
        for (int blocks = 0; blocks < 1000 && RenderNextBlock(block); ++blocks)
            frames += RenderedFrames();
        EXPECT_EQ(frames, 304u * 960) << (jumpBack ? "with a jump back" : "to its last row");
    }
}

TEST(PlayTime, GrowsByWholeMillisecondsPerRun) {
    XmModule m = ToneModule(1, 64, 6);
    ASSERT_TRUE(LoadSong(m));
    static int16_t block[2048];
    // 960-frame ticks cut the 1024-frame blocks into runs of 960 + 64,
    // 896 + 128, ...: each run adds floor(run / 48) ms.
    std::vector<uint32_t> times;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(RenderNextBlock(block));
        times.push_back(DefaultPlayer.playTime.load());
    }
    EXPECT_EQ(times, (std::vector<uint32_t>{21, 41, 62, 83, 103, 124}));
}

TEST(PositionRing, EachBlockPublishesItsEndPositionAndLevelsInItsSlot) {
    XmModule m = ToneModule(2, 64, 1);
    m.orders = {0, 0};
    XmSample& s = m.instruments[0].samples[0];
    s.loopType = 1; // sounds all along
    s.loopLength = uint32_t(s.data.size());
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0x8, 0x00}; // panned fully left
    ASSERT_TRUE(LoadSong(m));
    static int16_t block[2048];
    for (uint32_t k = 0; k < 20; ++k) {
        ASSERT_TRUE(RenderNextBlock(block));
        uint32_t slot = k % 16;
        // One row per 960 frames: the row whose tick covers the block's last frame.
        uint32_t row = (1024 * (k + 1) - 1) / 960;
        EXPECT_EQ(DefaultPlayer.positionRing[slot].position.load(), row) << k;
        EXPECT_EQ(RenderedPosition(), row) << k;
        EXPECT_EQ(DefaultPlayer.positionReadIndex.load(), slot) << k;
        EXPECT_EQ(DefaultPlayer.mixIndex, (slot + 1) % 16) << k;
        uint32_t levels = RenderedLevels();
        EXPECT_EQ(DefaultPlayer.positionRing[slot].levels.load(), levels);
        EXPECT_GT(levels >> 16, 0u) << k;
        EXPECT_EQ(levels & 0xFFFF, 0u) << k;
    }
    // On into order 1: the order goes to the high 16 bits.
    for (int k = 20; k < 70; ++k)
        ASSERT_TRUE(RenderNextBlock(block));
    EXPECT_EQ(RenderedPosition(), (1u << 16) | ((1024 * 70 - 1) / 960 - 64));
}

TEST(PositionRing, WhilePausedSilenceIsMixedAndThePositionStandsStill) {
    XmModule m = ToneModule(1, 64, 1);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0, 0};
    ASSERT_TRUE(LoadSong(m, StartPaused));
    static int16_t block[2048];
    for (int k = 0; k < 20; ++k) {
        std::memset(block, 1, sizeof block);
        ASSERT_TRUE(RenderNextBlock(block));
        for (int16_t s : block)
            ASSERT_EQ(s, 0);
        EXPECT_EQ(RenderedPosition(), 0u);
        EXPECT_EQ(RenderedLevels(), 0u);
    }
    EXPECT_EQ(DefaultPlayer.playTime.load(), 0u);
    EXPECT_EQ(DefaultPlayer.song.samplesLeftInTick, 0u);
    EXPECT_EQ(DefaultPlayer.positionReadIndex.load(), 0u);
    DefaultPlayer.paused = 0;
    ASSERT_TRUE(RenderNextBlock(block));
    EXPECT_EQ(RenderedPosition(), 1u);
    EXPECT_GT(RenderedLevels(), 0u);
}

} // namespace
