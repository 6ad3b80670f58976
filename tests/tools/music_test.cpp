// The embedded music module: the header and order table that the show's
// schedule is timed against, the make-up of its patterns and instruments, and
// a full render through the offline entry, whose song positions must follow
// the pattern row counts and speeds block by block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "assets/embedded.h"
#include "platform/heap.h"
#include "player/interface.h"
#include "player/effect_numbers.h"
#include "player/loader.h"
#include "player/offline.h"

namespace {

constexpr uint8_t ExpectedOrders[29] = {0, 1,  2,  3,  4,  5,  10, 10, 11, 11, 6,  7,  8,  8, 8,
                                        9, 12, 13, 12, 14, 15, 16, 17, 17, 17, 17, 17, 17, 17};

struct EmbeddedModule {
    PrivateHeap* heap = CreatePrivateHeap(0);
    SongState song{};
    bool ok = false;

    EmbeddedModule() {
        ModuleReader reader;
        OpenMemoryReader(&reader, ModuleImage, ModuleImageSize);
        ok = LoadModule(&reader, heap, &song);
        CloseModuleReader(&reader);
    }
    ~EmbeddedModule() { DestroyPrivateHeap(heap); }

    const PatternCell& Cell(int pattern, int row, int channel) const {
        return song.patterns[pattern].cells[row * song.channelCount + channel];
    }
};

// Every speed or tempo command of a pattern: (row, parameter).
std::vector<std::pair<int, int>> SpeedCommands(const EmbeddedModule& m, int pattern) {
    std::vector<std::pair<int, int>> found;
    const PatternSlot& slot = m.song.patterns[pattern];
    for (int row = 0; row < slot.rowCount; ++row)
        for (uint32_t ch = 0; ch < m.song.channelCount; ++ch)
            if (m.Cell(pattern, row, ch).effect == 0xF)
                found.push_back({row, m.Cell(pattern, row, ch).parameter});
    return found;
}

TEST(EmbeddedMusic, HeaderAndOrderTableAreTheOnesTheShowIsTimedTo) {
    ASSERT_GT(ModuleImageSize, 336u) << "the build has no music module";
    EXPECT_LT(ModuleImageSize, 1500000u);
    EmbeddedModule m;
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.song.channelCount, 4u);
    EXPECT_EQ(m.song.songLength, 29);
    EXPECT_EQ(m.song.restartPosition, 0);
    EXPECT_EQ(m.song.patternCount, 17);
    EXPECT_EQ(m.song.patternSlotCount, 18);
    EXPECT_EQ(m.song.instrumentCount, 8);
    EXPECT_EQ(m.song.frequencyFlags, 1);
    EXPECT_EQ(m.song.defaultTempo, 7);
    EXPECT_EQ(m.song.defaultBpm, 125);
    EXPECT_EQ(m.song.speed, 7);
    EXPECT_EQ(m.song.samplesPerTick, 960u);
    EXPECT_STREQ(m.song.title, "");
    for (int i = 17; i < 37; ++i)
        EXPECT_EQ(ModuleImage[i], 0) << "module name byte " << i;
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ(m.song.orderTable[i], ExpectedOrders[i]) << "order " << i;
    for (int i = 29; i < 256; ++i)
        EXPECT_EQ(m.song.orderTable[i], 0) << "order " << i;

    for (int p = 0; p < 17; ++p) {
        const PatternSlot& slot = m.song.patterns[p];
        EXPECT_TRUE(slot.rowCount == 56 || slot.rowCount == 64)
            << "pattern " << p << ": " << slot.rowCount;
        EXPECT_NE(slot.cells, nullptr) << "pattern " << p;
    }
    // Pattern 17 is not in the file: the loader made it 64 empty rows.
    EXPECT_EQ(m.song.patterns[17].rowCount, 64);
    ASSERT_NE(m.song.patterns[17].cells, nullptr);
    for (int row = 0; row < 64; ++row)
        for (int ch = 0; ch < 4; ++ch) {
            const PatternCell& c = m.Cell(17, row, ch);
            EXPECT_EQ(c.note | c.instrument | c.volume | c.effect | c.parameter, 0);
        }
}

TEST(EmbeddedMusic, SpeedIsSixFromTheFirstRowAndSevenFromRowOneOfPatternTwelve) {
    EmbeddedModule m;
    ASSERT_TRUE(m.ok);
    for (int p = 0; p < 17; ++p) {
        std::vector<std::pair<int, int>> expected;
        if (p == 0) expected = {{0, 6}};
        if (p == 12) expected = {{1, 7}};
        EXPECT_EQ(SpeedCommands(m, p), expected) << "pattern " << p;
    }
}

TEST(EmbeddedMusic, InstrumentsAreEightSynthesisedSamplesOfBothWidths) {
    EmbeddedModule m;
    ASSERT_TRUE(m.ok);
    int eightBit = 0, sixteenBit = 0, looped = 0;
    for (int i = 0; i < 8; ++i) {
        const InstrumentRecord& inst = m.song.instruments[i];
        ASSERT_NE(inst.samples[0], nullptr) << "instrument " << i + 1;
        EXPECT_EQ(inst.samples[1], nullptr)
            << "instrument " << i + 1 << " has more than one sample";
        for (int n = 0; n < 96; ++n)
            EXPECT_EQ(inst.keymap[n], 0) << "instrument " << i + 1 << " note " << n;
        const SampleRecord* s = inst.samples[0];
        EXPECT_GT(s->length, 1000u) << "instrument " << i + 1;
        (s->is16Bit ? sixteenBit : eightBit) += 1;
        looped += s->loopType != 0;
        // A one-shot that starts or stops away from zero would click on every
        // note; a loop must close on itself, its wrap no steeper than any step
        // inside it.
        const int16_t* d = SampleData(s);
        if (s->loopType == 0) {
            EXPECT_LE(std::abs(d[0]), 256) << "instrument " << i + 1;
            EXPECT_LE(std::abs(d[s->length - 1]), 256) << "instrument " << i + 1;
        } else {
            int steepest = 0;
            for (uint32_t k = s->loopStart + 1; k < s->loopStart + s->loopLength; ++k)
                steepest = std::max(steepest, std::abs(d[k] - d[k - 1]));
            int wrap = std::abs(d[s->loopStart] - d[s->loopStart + s->loopLength - 1]);
            EXPECT_LE(wrap, steepest + 256) << "instrument " << i + 1;
        }
    }
    EXPECT_EQ(eightBit, 4);
    EXPECT_EQ(sixteenBit, 4);
    EXPECT_GE(looped, 4);
}

TEST(EmbeddedMusic, CellsUseOnlyInstrumentsAndEffectsThePlayerHas) {
    EmbeddedModule m;
    ASSERT_TRUE(m.ok);
    for (int p = 0; p < 17; ++p)
        for (int row = 0; row < m.song.patterns[p].rowCount; ++row)
            for (int ch = 0; ch < 4; ++ch) {
                const PatternCell& c = m.Cell(p, row, ch);
                EXPECT_LE(c.instrument, 8) << "pattern " << p << " row " << row;
                EXPECT_TRUE(c.note <= KeyOffNote) << "pattern " << p << " row " << row;
                EXPECT_NE(EffectName(c.effect), nullptr)
                    << "pattern " << p << " row " << row << " effect " << int(c.effect);
                // Position jumps, breaks and loops would move the show's schedule.
                EXPECT_NE(c.effect, EffectPositionJump);
                EXPECT_NE(c.effect, EffectPatternBreak);
                if (c.effect == EffectExtended) {
                    EXPECT_NE(c.parameter >> 4, ExtendedPatternLoop);
                    EXPECT_NE(c.parameter >> 4, ExtendedPatternDelay);
                }
            }
}

// Where each row of the song starts, in frames: every row lasts speed x 960
// frames (BPM 125), the speed following the F commands from the row they
// are on.
struct RowStart {
    long long frame;
    uint32_t position; // order x 65536 + row
};

std::vector<RowStart> SongTimeline(const EmbeddedModule& m, long long* songFrames) {
    std::vector<RowStart> rows;
    long long frame = 0;
    int speed = m.song.defaultTempo;
    for (int order = 0; order < m.song.songLength; ++order) {
        int pattern = m.song.orderTable[order];
        const PatternSlot& slot = m.song.patterns[pattern];
        for (int row = 0; row < slot.rowCount; ++row) {
            for (int ch = 0; ch < 4; ++ch) {
                const PatternCell& c = m.Cell(pattern, row, ch);
                if (c.effect == 0xF && c.parameter < 32) speed = c.parameter;
            }
            rows.push_back({frame, uint32_t(order) << 16 | uint32_t(row)});
            frame += speed * 960LL;
        }
    }
    *songFrames = frame;
    return rows;
}

TEST(EmbeddedMusic, RenderFollowsTheRowCountsAndSpeedsForAllTwentyNineOrders) {
    EmbeddedModule m;
    ASSERT_TRUE(m.ok);
    long long songFrames = 0;
    std::vector<RowStart> timeline = SongTimeline(m, &songFrames);
    // 1008 rows at speed 6, row 0 of order 16 at 6, the 831 rows after it at 7.
    EXPECT_EQ(songFrames, 1009LL * 5760 + 831LL * 6720);

    ASSERT_TRUE(LoadOfflineModule(ModuleImage, ModuleImageSize, SourceMemory));
    int16_t block[2048];
    size_t next = 0; // first timeline row not yet started
    long long clipped = 0, mismatches = 0;
    long long blocks = 0;
    for (;; ++blocks) {
        ASSERT_TRUE(RenderNextBlock(block));
        for (int16_t s : block)
            clipped += (s >= 32767 || s <= -32767);
        long long end = (blocks + 1) * 1024;
        if (end > songFrames) {
            // The song has ended inside this block and started over.
            EXPECT_EQ(RenderedPosition(), 0u) << "block " << blocks;
            break;
        }
        while (next < timeline.size() && timeline[next].frame < end)
            ++next;
        if (RenderedPosition() != timeline[next - 1].position && mismatches++ < 5)
            ADD_FAILURE() << "block " << blocks << ": position " << std::hex << RenderedPosition()
                          << ", expected " << timeline[next - 1].position;
    }
    UnloadOfflineModule();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(blocks, songFrames / 1024);
    EXPECT_EQ(clipped, 0);

    // Played once, the song stops at the first tick of its last row.
    ASSERT_TRUE(LoadOfflineModule(ModuleImage, ModuleImageSize, SourceMemory | PlayOnce));
    long long once = 0;
    while (RenderNextBlock(block))
        ++once;
    EXPECT_EQ(once, timeline.back().frame / 1024);
}

TEST(EmbeddedMusic, LevelsStayWithinThreeDecibelsFromOrderToOrderOnceTheBeatIsIn) {
    ASSERT_TRUE(LoadOfflineModule(ModuleImage, ModuleImageSize, SourceMemory | PlayOnce));
    std::vector<double> squares(29, 0.0), counts(29, 0.0);
    int16_t block[2048];
    while (RenderNextBlock(block)) {
        uint32_t order = RenderedPosition() >> 16;
        ASSERT_LT(order, 29u);
        for (int16_t s : block)
            squares[order] += double(s) * s;
        counts[order] += 2048;
    }
    std::vector<double> rms;
    for (int o = 4; o <= 21; ++o)
        rms.push_back(10 * std::log10(squares[o] / counts[o] / (32768.0 * 32768.0)));
    auto [low, high] = std::minmax_element(rms.begin(), rms.end());
    EXPECT_LE(*high - *low, 3.0) << "loudest " << *high << " dBFS, quietest " << *low << " dBFS";
    EXPECT_GT(*low, -24.0);
    // The intro is quiet but audible.
    for (int o = 0; o < 4; ++o)
        EXPECT_GT(squares[o] / counts[o], std::pow(32768.0 * 0.01, 2)) << "order " << o;
    // The coda carries the END section: without the drums, but within 6 dB
    // of the quietest order of the beat, not a fade into nothing.
    for (int o = 22; o <= 25; ++o) {
        double level = 10 * std::log10(squares[o] / counts[o] / (32768.0 * 32768.0));
        EXPECT_GT(level, *low - 6.0) << "order " << o;
    }
}

// The music ends by itself: its last chord lands with order 26, when the
// error console appears, and rings out to silence before order 27, where the
// demo closes, so that the closing cuts nothing off.
TEST(EmbeddedMusic, TheLastChordLandsWithOrderTwentySixAndDiesAwayBeforeTheClose) {
    ASSERT_TRUE(LoadOfflineModule(ModuleImage, ModuleImageSize, SourceMemory | PlayOnce));
    struct Block {
        uint32_t order;
        double squares;
        int peak;
    };
    std::vector<Block> blocks;
    int16_t block[2048];
    while (RenderNextBlock(block)) {
        Block b{RenderedPosition() >> 16, 0.0, 0};
        for (int16_t s : block) {
            b.squares += double(s) * s;
            b.peak = std::max(b.peak, std::abs(int(s)));
        }
        blocks.push_back(b);
    }
    UnloadOfflineModule();
    // Level in dBFS of the blocks [first, first + count).
    auto level = [&](size_t first, size_t count) {
        double sum = 0;
        for (size_t i = first; i < first + count; ++i)
            sum += blocks[i].squares;
        return 10 * std::log10(std::max(sum, 1.0) / (2048.0 * count) / (32768.0 * 32768.0));
    };
    size_t first26 = 0, last26 = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].order < 26) first26 = i + 1;
        if (blocks[i].order == 26) last26 = i;
    }
    ASSERT_GT(last26, first26 + 100);
    const size_t second = 47; // blocks of 1,024 frames in a second, about
    // The first second of the error console is as loud as the coda before it.
    EXPECT_GT(level(first26, second), level(first26 - 4 * second, 4 * second) - 3.0);
    // The last two seconds before the close are silent, and the sound before
    // them faded out: its last block is barely audible, no note is cut.
    for (size_t i = last26 + 1 - 2 * second; i <= last26; ++i)
        EXPECT_EQ(blocks[i].peak, 0) << "block " << i - first26 << " of order 26";
    size_t lastSound = first26;
    for (size_t i = first26; i <= last26; ++i)
        if (blocks[i].peak > 0) lastSound = i;
    EXPECT_LE(blocks[lastSound].peak, 64) << "the sound stops at block " << lastSound - first26;
    // Orders 27 and 28, after the close, are silent.
    for (size_t i = last26 + 1; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i].peak, 0) << "block " << i << ", order " << blocks[i].order;
}

} // namespace
