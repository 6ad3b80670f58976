// The loader against modules built with the XM writer: header fields, the
// repairs it makes, the modules it rejects, the sample decodings, and
// malformed or cut-short input that must neither crash nor leave stale bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/heap.h"
#include "player/channel.h"
#include "player/loader.h"
#include "player/offline.h"
#include "tools/xmwriter/xmwriter.h"

namespace {

// Loads one module image and keeps everything a test needs to inspect the result. The reader is
// already closed when a test looks at the song, so the song may depend on nothing but the heap and
// the bytes held here. Build it in place: a copy would hold the same heap pointer, and both
// destructors would destroy that heap.
struct LoadedModule {
    std::vector<uint8_t> bytes;
    PrivateHeap* heap = CreatePrivateHeap(0);
    SongState song{};
    bool ok = false;

    explicit LoadedModule(std::vector<uint8_t> file, size_t heapLimit = 0)
        : bytes(std::move(file)) {
        // The member initializer has already created a heap by the time this body runs, so it has
        // to be destroyed before the limited one replaces it, or it would leak.
        if (heapLimit) {
            DestroyPrivateHeap(heap);
            heap = CreatePrivateHeap(heapLimit);
        }
        ModuleReader reader;
        OpenMemoryReader(&reader, bytes.data(), uint32_t(bytes.size()));
        ok = LoadModule(&reader, heap, &song);
        CloseModuleReader(&reader);
    }
    // Delegating means the member initializers run once, in the target constructor, so there is
    // still just one heap to destroy.
    explicit LoadedModule(const XmModule& m) : LoadedModule(WriteXm(m)) {}
    ~LoadedModule() { DestroyPrivateHeap(heap); }

    // Indexes here count from 0, while pattern cells number instruments from 1. The result is null
    // for a slot without a sample, and it must not be called after a failed load, which leaves the
    // instruments pointer null.
    const SampleRecord* Sample(size_t instrument, size_t sample = 0) const {
        return song.instruments[instrument].samples[sample];
    }
    // Copies the decoded samples plus the three entries that follow them, so that a comparison
    // also covers the guard and the zeros after the end. The sample must exist; its length counts
    // samples, not bytes.
    std::vector<int16_t> Data(size_t instrument, size_t sample = 0) const {
        const SampleRecord* s = Sample(instrument, sample);
        return std::vector<int16_t>(SampleData(s), SampleData(s) + s->length + 3);
    }
};

// The values are those of an 8-bit sample. Loaded records hold 16-bit data, so a value of 3 given
// here is expected back as 3 * 256 = 768.
XmSample Sample8(std::vector<int16_t> data) {
    XmSample s;
    s.data = std::move(data);
    return s;
}

// The smallest useful module: two channels, four rows and one instrument. Its single sample is the
// last thing in the file, which the test of shortened sample data depends on.
XmModule OneSampleModule(const XmSample& s) {
    XmModule m = MakeXmModule(2, 4);
    m.instruments.push_back(MakeXmInstrument(s));
    return m;
}

TEST(Loader, ReadsTheHeaderAndSetsUpTheSong) {
    XmModule m = MakeXmModule(6, 8);
    // The literal is split because a hex escape takes in every hex digit that follows, so
    // "\x01fest" would swallow the f and the e. Of the odd bytes, 0x01 and 0x80 are expected to be
    // dropped, while 0x7F stays.
    m.name = "ale\x01"
             "fest\x7F\x80!";
    m.orders = {0, 0};
    m.restartPosition = 1;
    m.flags = 1;
    m.tempo = 7;
    m.bpm = 125;
    m.instruments.push_back(MakeXmInstrument(Sample8({1, 2})));
    LoadedModule l(m);
    ASSERT_TRUE(l.ok);
    const SongState& s = l.song;
    EXPECT_STREQ("alefest\x7F!", s.title);
    // The cleaned title has 9 characters, so the terminator is at index 9. The bytes after it must
    // be zero as well, with nothing left over from the longer stored name.
    EXPECT_EQ(0, std::memcmp(s.title + 9, "\0\0\0\0", 4));
    EXPECT_EQ(2, s.songLength);
    EXPECT_EQ(1, s.restartPosition);
    EXPECT_EQ(6u, s.channelCount);
    // Both orders name pattern 0, so the song is two entries long but needs just one pattern slot.
    EXPECT_EQ(1, s.patternSlotCount);
    EXPECT_EQ(1, s.instrumentCount);
    EXPECT_EQ(1, s.frequencyFlags);
    EXPECT_EQ(7, s.speed);
    // An XM tick lasts 2.5 / BPM seconds. At 125 BPM that is 20 ms, and 960 samples in 20 ms means
    // output at 48000 Hz.
    EXPECT_EQ(960u, s.samplesPerTick);
    EXPECT_EQ(64, s.GlobalVolume);
    EXPECT_EQ(0, s.nextOrder);
    EXPECT_EQ(0, s.nextRow);
    EXPECT_EQ(0, s.tick);
    EXPECT_EQ(0u, s.samplesLeftInTick);
    // Each channel starts on the first voice of its pair, which steps at 1.0.
    for (uint32_t c = 0; c < 6; c++) {
        EXPECT_EQ(&s.voices[2 * c], s.channels[c].voice);
        EXPECT_EQ(1u, s.voices[2 * c].stepInteger);
        EXPECT_EQ(0u, s.voices[2 * c + 1].stepInteger);
        EXPECT_EQ(nullptr, s.voices[2 * c].sample);
    }
    // The first allocation holds voices, channels, slots and instruments in
    // that order.
    auto* voices = reinterpret_cast<uint8_t*>(s.voices);
    EXPECT_LT(voices, reinterpret_cast<uint8_t*>(s.channels));
    EXPECT_LT(reinterpret_cast<uint8_t*>(s.channels), reinterpret_cast<uint8_t*>(s.patterns));
    EXPECT_LT(reinterpret_cast<uint8_t*>(s.patterns), reinterpret_cast<uint8_t*>(s.instruments));
}

// Each case makes one change to a module that otherwise loads, and most limits are tried on both
// sides: 256 orders load and 257 do not, 64 channels load and 65 do not. The channel cases 0x100
// and 0x102 show that just the low byte of that field counts.
TEST(Loader, RejectsOnlyTheListedConditions) {
    struct Case {
        const char* what;
        std::function<void(XmModule&)> change;
        bool loads;
    };
    // Several cases state sizes that the file does not back up. The sample of 2^22 - 1 has three
    // bytes of data and must still load, because a source that ends early is no ground for
    // rejection; the stated length alone decides.
    const Case cases[] = {
        {"plain module", [](XmModule&) {}, true},
        {"pattern count 0", [](XmModule& m) { m.patternCount = 0; }, false},
        {"song length 0", [](XmModule& m) { m.songLength = 0; }, false},
        {"song length 256", [](XmModule& m) { m.songLength = 256; }, true},
        {"song length 257", [](XmModule& m) { m.songLength = 257; }, false},
        {"channel count 0", [](XmModule& m) { m.channelField = 0; }, false},
        {"channel count 64", [](XmModule& m) { m.channels = 64; }, true},
        {"channel count 65", [](XmModule& m) { m.channelField = 65; }, false},
        {"channel field 0x100: low byte 0", [](XmModule& m) { m.channelField = 0x100; }, false},
        {"channel field 0x102: low byte 2", [](XmModule& m) { m.channelField = 0x102; }, true},
        {"pattern of 0 rows with data",
         [](XmModule& m) {
             m.patterns[0].rows = 0;
             // The packed size is forced to 1 so that the loader sees a pattern with data. Without
             // data the row count is not checked, as the 300-row case below shows.
             m.patterns[0].packedSize = 1;
         },
         false},
        {"pattern of 256 rows", [](XmModule& m) { m.patterns[0].rows = 256; }, true},
        {"pattern of 257 rows", [](XmModule& m) { m.patterns[0].rows = 257; }, false},
        {"pattern of 300 rows without data",
         [](XmModule& m) {
             m.patterns[0].rows = 300;
             // Having no data is what lets 300 rows through: the row limit protects the unpacking
             // of cells, and here there are none to unpack.
             m.patterns[0].hasData = false;
         },
         true},
        {"sample header of 41 bytes", [](XmModule& m) { m.instruments[0].sampleHeaderSize = 41; },
         false},
        {"sample header of 41 bytes, no samples",
         [](XmModule& m) {
             m.instruments[0].sampleCount = 0;
             m.instruments[0].samples.clear();
             m.instruments[0].sampleHeaderSize = 41;
             // The first 29 bytes end with the sample count and the sample header size takes the
             // next 4, so 33 bytes are enough to put the bad value 41 into the file. It must be
             // ignored, since no sample header follows.
             m.instruments[0].headerSize = 33;
         },
         true},
        {"16 samples", [](XmModule& m) { m.instruments[0].samples.resize(16); }, true},
        {"17 samples, notes never use them",
         [](XmModule& m) { m.instruments[0].samples.resize(17); }, false},
        {"8-bit sample of 2^22 - 1",
         [](XmModule& m) { m.instruments[0].samples[0].length = (1 << 22) - 1; }, true},
        {"8-bit sample of 2^22", [](XmModule& m) { m.instruments[0].samples[0].length = 1 << 22; },
         false},
        {"16-bit sample of 2^22 samples",
         [](XmModule& m) {
             m.instruments[0].samples[0].is16Bit = true;
             // The stored length counts bytes, so 2^23 bytes are 2^22 samples of 16 bits, the same
             // sample count that is refused for 8-bit data.
             m.instruments[0].samples[0].length = 1 << 23;
         },
         false},
        {"sample length 0xFFFFFFFF",
         [](XmModule& m) { m.instruments[0].samples[0].length = 0xFFFFFFFF; }, false},
    };
    for (const Case& c : cases) {
        // The module is built afresh for each case, so no change carries over into the next one.
        XmModule m = OneSampleModule(Sample8({1, 2, 3}));
        c.change(m);
        LoadedModule l(m);
        EXPECT_EQ(c.loads, l.ok) << c.what;
        if (!l.ok) {
            // Nothing may be left pointing into the heap the caller destroys.
            EXPECT_EQ(nullptr, l.song.voices) << c.what;
            EXPECT_EQ(nullptr, l.song.patterns) << c.what;
            EXPECT_EQ(nullptr, l.song.instruments) << c.what;
        }
    }
}

TEST(Loader, FailsWhenTheHeapRunsOut) {
    // The 200000 stored bytes widen to 16-bit samples and need 400000 bytes of heap. That is above
    // the 300000 limit used below and well under 4 MiB.
    XmModule m = OneSampleModule(Sample8(std::vector<int16_t>(200000, 5)));
    std::vector<uint8_t> bytes = WriteXm(m);
    LoadedModule fits(bytes, 4 << 20);
    EXPECT_TRUE(fits.ok);
    LoadedModule tooSmall(bytes, 300000); // holds the records, not the sample
    EXPECT_FALSE(tooSmall.ok);
    // The instrument records had already been allocated when the sample failed to fit, so this
    // checks that a failure halfway also clears the pointers set before it.
    EXPECT_EQ(nullptr, tooSmall.song.instruments);
}

TEST(Loader, OrdersBeyondTheFilesPatternsGetEmptyPatterns) {
    XmModule m = MakeXmModule(3, 16);
    // The file holds just pattern 0, but the highest order is 4, so slots 0 to 4 are needed, five
    // in all.
    m.orders = {0, 4, 2};
    XmCellAt(m, 0, 0, 0).note = 49;
    LoadedModule l(m);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(5, l.song.patternSlotCount);
    EXPECT_EQ(16, l.song.patterns[0].rowCount);
    // Slots 1 and 3 are checked too, although no order names them: each slot past the file's own
    // patterns gets 64 empty rows, here 64 * 3 = 192 zero cells.
    for (int p = 1; p <= 4; p++) {
        ASSERT_NE(nullptr, l.song.patterns[p].cells) << p;
        EXPECT_EQ(64, l.song.patterns[p].rowCount) << p;
        for (int i = 0; i < 64 * 3; i++) {
            const PatternCell& c = l.song.patterns[p].cells[i];
            EXPECT_EQ(0, c.note | c.instrument | c.volume | c.effect | c.parameter);
        }
    }

    // Only the first song-length entries count; more file patterns than orders
    // keep the file's count.
    XmModule n = MakeXmModule(1, 4);
    n.orders = {0, 9};
    // With a song length of 1 the order 9 lies outside the song. Counting it would give 10 slots
    // instead of the 3 that the file's patterns need.
    n.songLength = 1;
    n.patterns.resize(3, n.patterns[0]);
    LoadedModule ln(n);
    ASSERT_TRUE(ln.ok);
    EXPECT_EQ(3, ln.song.patternSlotCount);
}

// A stored pattern without data differs from a missing one: it keeps its own row count and has a
// null cell pointer, while a missing one gets 64 rows of real empty cells. Code that walks
// patterns must therefore test the pointer first.
TEST(Loader, APatternWithoutDataKeepsItsRowsAndHasNoCells) {
    XmModule m = MakeXmModule(2, 8);
    m.patterns[0].hasData = false;
    m.patterns[0].rows = 48;
    XmPattern second;
    second.rows = 2;
    second.cells.assign(4, XmCell{});
    // Cells are stored row by row, so with two channels index 3 is row 1, channel 1. Finding this
    // cell intact also proves that the loader did not lose its place after the pattern without
    // data.
    second.cells[3] = {12, 0, 0, 0xF, 3};
    m.patterns.push_back(second);
    m.orders = {0, 1};
    LoadedModule l(m);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(48, l.song.patterns[0].rowCount);
    EXPECT_EQ(nullptr, l.song.patterns[0].cells);
    ASSERT_NE(nullptr, l.song.patterns[1].cells);
    EXPECT_EQ(12, l.song.patterns[1].cells[3].note);
    EXPECT_EQ(3, l.song.patterns[1].cells[3].parameter);
}

// The same six cells are written in three packings and must unpack to the same records. Between
// them they cover a full cell, an empty one, a lone note and cells with just some fields present.
TEST(Loader, UnpacksEveryCellForm) {
    for (XmPacking packing : {XmPacking::Compact, XmPacking::FlagsAlways, XmPacking::Raw}) {
        XmModule m = MakeXmModule(3, 2);
        m.patterns[0].packing = packing;
        m.instruments.resize(2, MakeXmInstrument(Sample8({1})));
        XmCellAt(m, 0, 0, 0) = {49, 1, 0x40, 0xC, 0x20};
        XmCellAt(m, 0, 0, 2) = {97, 0, 0, 0, 0};
        XmCellAt(m, 0, 1, 0) = {0, 2, 0, 0xA, 0};
        // An instrument number beyond the module's two becomes 0, while the note, the volume and
        // the parameter of the same cell are kept.
        XmCellAt(m, 0, 1, 1) = {1, 3, 0x63, 0, 0x0F}; // instrument 3 of 2: none
        XmCellAt(m, 0, 1, 2) = {0, 0, 0, 0, 0x37};
        LoadedModule l(m);
        ASSERT_TRUE(l.ok);
        // Cells are indexed as row * 3 + channel, so c[3] to c[5] are the second row. c[1] was not
        // set above and must come out empty.
        const PatternCell* c = l.song.patterns[0].cells;
        // Turning a cell into a list lets one comparison cover all five fields and lets a failure
        // print them.
        auto fields = [](const PatternCell& x) {
            return std::vector<int>{x.note, x.instrument, x.volume, x.effect, x.parameter};
        };
        EXPECT_EQ((std::vector<int>{49, 1, 0x40, 0xC, 0x20}), fields(c[0]));
        EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0}), fields(c[1]));
        EXPECT_EQ((std::vector<int>{97, 0, 0, 0, 0}), fields(c[2]));
        EXPECT_EQ((std::vector<int>{0, 2, 0, 0xA, 0}), fields(c[3]));
        EXPECT_EQ((std::vector<int>{1, 0, 0x63, 0, 0x0F}), fields(c[4]));
        EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0x37}), fields(c[5]));
    }
}

TEST(Loader, DecodesSampleData) {
    struct Case {
        const char* what;
        XmSample sample;
        std::vector<int16_t> expected; // length + 3 entries
    };
    XmSample deltas8;
    deltas8.useRawData = true;
    // The running sum of the signed bytes is 16, 32, 16, because 0xF0 is -16. Times 256 that gives
    // 4096, 8192, 4096.
    deltas8.rawData = {0x10, 0x10, 0xF0};
    deltas8.length = 3;
    XmSample values8 = Sample8({-128, 127, 0, -1});
    XmSample values16;
    values16.is16Bit = true;
    // The step from -32768 to 32767 is 65535, which 16 bits can only hold as -1. The values come
    // back intact only if the decoder's sum wraps in the same way.
    values16.data = {-32768, 32767, 1000, -1000};
    XmSample wrapping16; // deltas that run past 16 bits wrap around
    wrapping16.is16Bit = true;
    wrapping16.useRawData = true;
    // 32767 + 2 is 32769, which wraps to -32767 in 16 bits.
    wrapping16.rawData = {0xFF, 0x7F, 0x02, 0x00}; // 32767, then +2
    // The length is in bytes, so 4 means two samples, and the expected list has 2 + 3 = 5 entries.
    wrapping16.length = 4;
    XmSample compressed;
    compressed.compress4Bit = true;
    compressed.data = {1, 3, 7, 7, -1}; // deltas 1, 2, 4, 0, -8 are all in the table
    XmSample compressedRaw;             // the table and nibbles as stored, low nibble first
    compressedRaw.useRawData = true;
    // This value in the header's reserved byte is what marks the sample as 4-bit compressed, since
    // the writer's own compression is not switched on here.
    compressedRaw.reserved = 0xAD;
    compressedRaw.length = 3;
    // The first 16 bytes are the delta table, with 10 at index 1 and -128 at index 2. The bytes
    // 0x21 0x01 give the nibbles 1, 2, 1 and a spare 0 that the length of 3 leaves unused. The
    // running values are 10, -118, -108, each times 256 in the result.
    compressedRaw.rawData = {0, 10, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x21, 0x01};
    const Case cases[] = {
        {"8-bit deltas 0x10 0x10 0xF0", deltas8, {4096, 8192, 4096, 0, 0, 0}},
        {"8-bit values widen to the high byte", values8, {-32768, 32512, 0, -256, 0, 0, 0}},
        {"16-bit values", values16, {-32768, 32767, 1000, -1000, 0, 0, 0}},
        {"16-bit deltas wrap", wrapping16, {32767, -32767, 0, 0, 0}},
        {"4-bit compression", compressed, {256, 768, 1792, 1792, -256, 0, 0, 0}},
        {"4-bit nibbles, low first",
         compressedRaw,
         {2560, 2560 - 32768, -32768 + 2560 + 2560, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        LoadedModule l(OneSampleModule(c.sample));
        ASSERT_TRUE(l.ok) << c.what;
        EXPECT_EQ(c.expected, l.Data(0)) << c.what;
        // The record remembers the width used in the file, even though the decoded data is 16 bits
        // wide in either case.
        EXPECT_EQ(c.sample.is16Bit ? 1 : 0, l.Sample(0)->is16Bit) << c.what;
    }
}

TEST(Loader, CompressedDataExpandsInPlaceOverLongSamples) {
    // A long sample exercises the in-place expansion from the top of the buffer
    // down: every value must survive.
    XmSample s;
    s.compress4Bit = true;
    // The odd count leaves half of the last nibble byte unused. The packed form takes 16 + 5001
    // bytes and the decoded one 20002, so writing upwards from the bottom would overrun nibbles
    // not yet read.
    for (int i = 0; i < 10001; i++)
        s.data.push_back(int16_t((i * 7) % 200 - 100));
    for (int k = 0; k < 16; k++)
        s.compressionTable[k] = int8_t(k - 8);
    LoadedModule l(OneSampleModule(s));
    ASSERT_TRUE(l.ok);
    std::vector<int16_t> d = l.Data(0);
    int8_t running = 0;
    for (size_t i = 0; i < s.data.size(); i++) {
        // Repeats the encoder's choice to predict its lossy output. The first target is -100 and
        // the running value 0, so the step is -8 and the sample -8 * 256 = -2048. The next target,
        // -93, is again out of reach and gives -16.
        int step = std::max(-8, std::min(7, int(int8_t(s.data[i])) - running));
        running = int8_t(running + step);
        ASSERT_EQ(int16_t(running * 256), d[i]) << i;
    }
    EXPECT_EQ(0, d[10001]);
    EXPECT_EQ(0, d[10003]);
}

// The stored length and loop fields are in bytes, the expected ones in samples. A loop that can't
// be used is replaced by start 0, the full length and type 0, so loop start + loop length gives
// the end of the playable part in each case.
TEST(Loader, RepairsLoopsAndSetsTheGuard) {
    struct Case {
        const char* what;
        uint32_t length, loopStart, loopLength;
        uint8_t type;
        bool is16Bit;
        uint32_t wantStart, wantLength;
        uint8_t wantType;
    };
    // In the wrapping case 10 + 0xFFFFFFF8 is 2 in 32 bits, which would look like a loop well
    // inside the sample. The expected cut to 20 - 10 = 10 needs a comparison that can't overflow.
    const Case cases[] = {
        {"forward loop inside", 20, 4, 8, 1, false, 4, 8, 1},
        {"loop past the end is cut", 20, 10, 50, 1, false, 10, 10, 1},
        {"loop start past the end", 20, 25, 5, 2, false, 0, 20, 0},
        {"loop length 0", 20, 5, 0, 1, false, 0, 20, 0},
        {"loop type 0 with a loop", 20, 5, 5, 0, false, 0, 20, 0},
        {"length wraps u32 sum", 20, 10, 0xFFFFFFF8u, 1, false, 10, 10, 1},
        {"ping-pong", 20, 2, 6, 2, false, 2, 6, 2},
        {"type 3 keeps its bounds", 20, 2, 6, 3, false, 2, 6, 3},
        {"16-bit halves all three", 40, 8, 16, 1, true, 4, 8, 1},
    };
    for (const Case& c : cases) {
        XmSample s;
        s.is16Bit = c.is16Bit;
        // Sample i has the value i + 1, so the value found in the guard tells which sample it was
        // copied from.
        for (uint32_t i = 0; i < c.length / (c.is16Bit ? 2 : 1); i++)
            s.data.push_back(int16_t(i + 1));
        s.length = c.length;
        s.storedLoopStart = c.loopStart;
        s.storedLoopLength = c.loopLength;
        s.loopType = c.type;
        LoadedModule l(OneSampleModule(s));
        ASSERT_TRUE(l.ok) << c.what;
        const SampleRecord* r = l.Sample(0);
        EXPECT_EQ(s.data.size(), r->length) << c.what;
        EXPECT_EQ(c.wantStart, r->loopStart) << c.what;
        EXPECT_EQ(c.wantLength, r->loopLength) << c.what;
        EXPECT_EQ(c.wantType, r->loopType) << c.what;
        const int16_t* d = SampleData(r);
        int scale = c.is16Bit ? 1 : 256;
        // The guard is the entry just after the loop, where a reader that looks one sample ahead
        // ends up. For a loop that stops before the end of the sample it replaces ordinary data.
        int16_t guard = d[r->loopStart + r->loopLength];
        if (c.wantType == 1) {
            // A forward loop continues at its start, so the guard repeats the first loop sample.
            // For start 4 and length 8, index 12 holds (4 + 1) * 256 = 1280.
            EXPECT_EQ(int16_t((c.wantStart + 1) * scale), guard) << c.what;
        } else if (c.wantType == 2) {
            // A ping-pong loop turns round at its end, so the guard repeats the last loop sample.
            // For start 2 and length 6, index 8 holds the value of index 7, which is 8 * 256 =
            // 2048.
            EXPECT_EQ(int16_t((c.wantStart + c.wantLength) * scale), guard) << c.what;
        } else if (c.wantType == 0) {
            EXPECT_EQ(0, guard) << c.what;
        }
        // Index length itself is left out because it is the guard when a loop runs to the end of
        // the sample. The two entries after it must be zero for each loop type.
        EXPECT_EQ(0, d[r->length + 1]) << c.what;
        EXPECT_EQ(0, d[r->length + 2]) << c.what;
    }
}

TEST(Loader, ReadsInstrumentsAndSampleFields) {
    XmSample s = Sample8({1, 2, 3});
    s.volume = 40;
    s.finetune = -100;
    s.panning = 200;
    s.relativeNote = -12;
    XmInstrument ins = MakeXmInstrument(s);
    ins.samples.push_back(Sample8({9}));
    ins.keymap[0] = 1;
    // The instrument has two samples, yet this entry is expected back as 17. The loader keeps
    // keymap values as stored, so whoever looks up a sample through the keymap must check the
    // range and the null slots.
    ins.keymap[95] = 17;
    ins.volumeEnvelope.points = {{0, 64}, {10, 0}};
    ins.volumeEnvelope.type = 3;
    ins.volumeEnvelope.sustainPoint = 1;
    ins.panningEnvelope.points = {{0, 32}}; // one point: forced off
    ins.panningEnvelope.type = 1;
    ins.autoVibratoType = 1;
    ins.autoVibratoSweep = 2;
    ins.autoVibratoDepth = 3;
    ins.autoVibratoRate = 4;
    ins.fadeout = 0x400;
    XmModule m = MakeXmModule(1, 1);
    m.instruments = {ins, MakeXmInstrument(Sample8({5}))};
    LoadedModule l(m);
    ASSERT_TRUE(l.ok);
    const InstrumentRecord& r = l.song.instruments[0];
    EXPECT_EQ(1, r.keymap[0]);
    EXPECT_EQ(17, r.keymap[95]);
    EXPECT_EQ(2, r.volumePointCount);
    EXPECT_EQ(10, r.volumeEnvelope[1].x);
    EXPECT_EQ(3, r.volumeType);
    EXPECT_EQ(1, r.volumeSustainPoint);
    EXPECT_EQ(0, r.panningType);
    EXPECT_EQ(1, r.autoVibratoType);
    EXPECT_EQ(4, r.autoVibratoRate);
    // The loader stores twice the file's fadeout: 0x400 becomes 0x800.
    EXPECT_EQ(0x800, r.fadeout);
    EXPECT_EQ(nullptr, r.samples[2]);
    const SampleRecord* a = r.samples[0];
    EXPECT_EQ(40, a->volume);
    EXPECT_EQ(-100, a->finetune);
    EXPECT_EQ(200, a->panning);
    EXPECT_EQ(-12, a->relativeNote);
    // The data of both samples follows both sample headers in the file, so this value, and the one
    // from the next instrument, come out right only if each length was used to advance correctly.
    EXPECT_EQ(256 * 9, SampleData(r.samples[1])[0]);
    EXPECT_EQ(256 * 5, SampleData(l.Sample(1))[0]);
}

// The first instrument's header varies in size while the second stays the same and carries known
// values. If the loader ends the first one at the wrong byte, the second one's length, volume and
// data no longer match.
TEST(Loader, FollowsInstrumentHeaderSizes) {
    struct Case {
        const char* what;
        std::function<void(XmInstrument&)> change;
    };
    const Case cases[] = {
        {"29-byte header without samples", [](XmInstrument& i) { i.samples.clear(); }},
        {"33-byte header without samples",
         [](XmInstrument& i) {
             i.samples.clear();
             i.headerSize = 33;
         }},
        {"long header without samples",
         [](XmInstrument& i) {
             i.samples.clear();
             i.headerSize = 400;
         }},
        {"long header with samples", [](XmInstrument& i) { i.headerSize = 300; }},
        {"header with samples shorter than its fields",
         [](XmInstrument& i) { i.headerSize = 200; }},
        // A size that points far outside the source: the seek is refused, and
        // this instrument's header happens to be the standard one.
        {"huge stated size",
         [](XmInstrument& i) {
             i.storedHeaderSize = 0xFFFFFFFF;
             // The fields take 29 + 4 + 96 + 48 + 48 + 14 + 2 = 241 bytes. A loader that has read
             // them all already stands at the sample headers, so it can go on although the seek to
             // the stated size fails.
             i.headerSize = 241;
         }},
    };
    for (const Case& c : cases) {
        XmInstrument first = MakeXmInstrument(Sample8({3, 4}));
        c.change(first);
        XmSample next = Sample8({7, 8, 9});
        next.volume = 33;
        XmModule m = MakeXmModule(1, 1);
        m.instruments = {first, MakeXmInstrument(next)};
        LoadedModule l(m);
        ASSERT_TRUE(l.ok) << c.what;
        const SampleRecord* s = l.Sample(1);
        ASSERT_NE(nullptr, s) << c.what;
        EXPECT_EQ(3u, s->length) << c.what;
        EXPECT_EQ(33, s->volume) << c.what;
        EXPECT_EQ((std::vector<int16_t>{7 * 256, 8 * 256, 9 * 256, 0, 0, 0}), l.Data(1)) << c.what;
    }
}

// A record has room for 12 points per envelope, so 200 and 13, the first count too high, both
// become 12. The envelope types survive, unlike that of an envelope with one point, which is
// switched off.
TEST(Loader, ClampsEnvelopePointCountsToTheRecord) {
    XmInstrument ins = MakeXmInstrument(Sample8({1}));
    ins.volumeEnvelope.points = {{0, 64}, {4, 0}};
    ins.volumeEnvelope.pointCount = 200;
    ins.volumeEnvelope.type = 1;
    ins.panningEnvelope.pointCount = 13;
    ins.panningEnvelope.type = 5;
    XmModule m = MakeXmModule(1, 1);
    m.instruments = {ins};
    LoadedModule l(m);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(12, l.song.instruments[0].volumePointCount);
    EXPECT_EQ(12, l.song.instruments[0].panningPointCount);
    EXPECT_EQ(1, l.song.instruments[0].volumeType);
    EXPECT_EQ(5, l.song.instruments[0].panningType);
}

TEST(Loader, ShortSampleHeadersLeaveTheUnreadFieldsZero) {
    // The first instrument's full headers must not show through the second
    // instrument's 14-byte ones.
    XmSample full = Sample8({1, 2, 3, 4});
    // These fields are given non-zero values so that a header buffer that is not cleared between
    // instruments would show up in the second one.
    full.panning = 200;
    full.relativeNote = 5;
    full.loopType = 1;
    full.loopStart = 1;
    full.loopLength = 2;
    XmInstrument second;
    second.samples = {Sample8({6, 7}), Sample8({8})};
    // Three 4-byte lengths, the volume and the finetune make 14 bytes. The type, panning, relative
    // note and reserved byte lie beyond that and must read as 0, which also makes the data plain
    // 8-bit without a loop.
    second.sampleHeaderSize = 14; // lengths, volume and finetune only
    second.samples[0].volume = 20;
    XmModule m = MakeXmModule(1, 1);
    m.instruments = {MakeXmInstrument(full), second};
    LoadedModule l(m);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(200, l.Sample(0)->panning);
    for (int i = 0; i < 2; i++) {
        const SampleRecord* s = l.Sample(1, i);
        EXPECT_EQ(0, s->panning) << i;
        EXPECT_EQ(0, s->relativeNote) << i;
        EXPECT_EQ(0, s->is16Bit) << i;
        EXPECT_EQ(0, s->loopType) << i;
        EXPECT_EQ(0, s->compression) << i;
    }
    EXPECT_EQ(20, l.Sample(1, 0)->volume);
    EXPECT_EQ((std::vector<int16_t>{6 * 256, 7 * 256, 0, 0, 0}), l.Data(1, 0));
}

// Missing data must become silence, not a repeat of the last running value. What counts is whole
// units: 3 bytes of 16-bit data give one sample, one nibble byte gives two, and a delta table cut
// at 5 bytes gives none at all.
TEST(Loader, ASourceThatEndsInsideSampleDataLeavesTheRestZero) {
    struct Case {
        const char* what;
        XmSample sample;
        size_t cut; // bytes of sample data kept
        std::vector<int16_t> expected;
    };
    XmSample s8 = Sample8({10, 20, 30, 40, 50});
    XmSample s16;
    s16.is16Bit = true;
    s16.data = {1000, 2000, 3000};
    XmSample s4;
    s4.compress4Bit = true;
    s4.data = {1, 3, 7, 8, 8};
    const Case cases[] = {
        {"8-bit", s8, 3, {2560, 5120, 7680, 0, 0, 0, 0, 0}},
        {"16-bit, cut inside a sample", s16, 3, {1000, 0, 0, 0, 0, 0}},
        {"4-bit, cut inside the nibbles", s4, 16 + 1, {256, 768, 0, 0, 0, 0, 0, 0}},
        {"4-bit, cut inside the table", s4, 5, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> whole = WriteXm(OneSampleModule(c.sample));
        // Works out the encoded size: 16 table bytes plus two samples per byte, rounded up, for
        // 4-bit data, so 5 samples take 16 + 3 = 19 bytes.
        size_t dataBytes = c.sample.compress4Bit
                               ? 16 + (c.sample.data.size() + 1) / 2
                               : c.sample.data.size() * (c.sample.is16Bit ? 2 : 1);
        // The sample data ends the file, so taking its size off leaves just the headers, and the
        // cut adds back the bytes to keep. With 19 bytes of data and a cut of 17, the last 2 are
        // dropped.
        whole.resize(whole.size() - dataBytes + c.cut);
        LoadedModule l(whole);
        ASSERT_TRUE(l.ok) << c.what;
        EXPECT_EQ(c.expected, l.Data(0)) << c.what;
    }
}

// A song of four instruments, the second with two samples, each played once.
XmModule FourInstrumentSong() {
    // Gives values from -100 to 100 before scaling, which fit 8 bits as they are. A scale of 250
    // spreads them to 25000 either way for the 16-bit sample. The seed makes each sample
    // different, so that a mix-up can be heard in the output.
    auto wave = [](size_t n, int seed, int scale) {
        std::vector<int16_t> v;
        for (size_t i = 0; i < n; i++)
            v.push_back(int16_t(((i * 37 + seed * 11) % 201 - 100) * scale));
        return v;
    };
    XmSample first = Sample8(wave(200, 1, 1));
    XmSample wide;
    wide.is16Bit = true;
    wide.data = wave(300, 2, 250);
    XmSample second = Sample8(wave(100, 3, 1));
    XmInstrument two = MakeXmInstrument(wide);
    two.samples.push_back(second);
    // Keymap entries count from 0 and notes from 1. Note 60 uses entry 59 and so the second
    // sample, while note 30 uses entry 29 and the first.
    for (int note = 48; note < 96; note++)
        two.keymap[note] = 1;
    XmModule m = MakeXmModule(2, 16);
    m.tempo = 3;
    m.instruments = {MakeXmInstrument(first), two, MakeXmInstrument(Sample8(wave(150, 4, 1))),
                     MakeXmInstrument(Sample8(wave(50, 5, 1)))};
    XmCellAt(m, 0, 0, 0) = {30, 1, 0, 0, 0};
    XmCellAt(m, 0, 4, 1) = {30, 2, 0, 0, 0};
    XmCellAt(m, 0, 8, 0) = {60, 2, 0, 0, 0};
    XmCellAt(m, 0, 12, 1) = {30, 3, 0, 0, 0};
    XmCellAt(m, 0, 14, 0) = {30, 4, 0, 0, 0};
    return m;
}

// The whole song as the player renders it, from a memory image, or from a
// file of the same bytes when fromFile is set.
std::vector<int16_t> RenderSong(const std::vector<uint8_t>& image, bool fromFile = false) {
    // Stays empty on each failure path, so a caller that compares two renderings must first make
    // sure that a good one is not empty.
    std::vector<int16_t> out;
    // mkstemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/alefest-loader-XXXXXX";
    if (fromFile) {
        int fd = mkstemp(path);
        if (fd < 0) return out;
        bool written = write(fd, image.data(), image.size()) == ssize_t(image.size());
        close(fd);
        bool loaded = written && LoadOfflineModule(path, 0, SourceFile | PlayToSongEnd);
        // Removed as soon as the load has been tried, whether or not it worked, so no return path
        // leaves the file behind.
        unlink(path);
        if (!loaded) return out;
    } else if (!LoadOfflineModule(image.data(), image.size(), SourceMemory | PlayToSongEnd)) {
        return out;
    }
    // Room for 1024 stereo frames. A block may hold fewer, so the number of values taken is twice
    // the count of frames rendered and not the size of the array.
    int16_t block[2048];
    while (RenderNextBlock(block))
        out.insert(out.end(), block, block + 2 * RenderedFrames());
    return out;
}

TEST(Loader, AModuleCutShortLoadsAndPlaysWhatItHolds) {
    const XmModule whole = FourInstrumentSong();
    // Where each instrument starts: the writer lays the file out in order.
    auto instrumentStart = [&](size_t i) {
        // The size of a file with just the first i instruments is the offset at which instrument i
        // begins. The header still states four instruments, as in the full song.
        XmModule m = whole;
        m.instruments.resize(i);
        m.instrumentCount = 4;
        return WriteXm(m).size();
    };
    const size_t headers[] = {instrumentStart(0), instrumentStart(1), instrumentStart(2),
                              instrumentStart(3)};
    // 263 bytes of instrument header and two sample headers of 40 bytes come before the data,
    // which holds 600 bytes of the 16-bit sample and then 100 of the 8-bit one.
    const size_t data1 = headers[1] + 263 + 2 * 40; // the second instrument's sample data
    struct Case {
        const char* what;
        size_t cut; // bytes kept
        // What the cut file holds, as a module: the samples it holds in part
        // end in silence, those it does not hold are not there.
        std::function<void(XmModule&)> held;
    };
    const Case cases[] = {
        {"inside a 16-bit sample, in half a sample", data1 + 2 * 100 + 1,
         [](XmModule& m) {
             // The 200 whole bytes make 100 samples, and the odd byte after them is dropped, so
             // silence begins at index 100.
             std::fill(m.instruments[1].samples[0].data.begin() + 100,
                       m.instruments[1].samples[0].data.end(), 0);
             // The header of this sample lies before the cut, so the sample exists at its full
             // length and is silent throughout.
             std::fill(m.instruments[1].samples[1].data.begin(),
                       m.instruments[1].samples[1].data.end(), 0);
             m.instruments[2].samples.clear();
             m.instruments[3].samples.clear();
         }},
        {"inside an instrument's second sample", data1 + 600 + 40,
         [](XmModule& m) {
             std::fill(m.instruments[1].samples[1].data.begin() + 40,
                       m.instruments[1].samples[1].data.end(), 0);
             m.instruments[2].samples.clear();
             m.instruments[3].samples.clear();
         }},
        {"inside the third instrument's sample", headers[2] + 263 + 40 + 75,
         [](XmModule& m) {
             std::fill(m.instruments[2].samples[0].data.begin() + 75,
                       m.instruments[2].samples[0].data.end(), 0);
             m.instruments[3].samples.clear();
         }},
        {"inside the last instrument's sample", headers[3] + 263 + 40 + 30,
         [](XmModule& m) {
             std::fill(m.instruments[3].samples[0].data.begin() + 30,
                       m.instruments[3].samples[0].data.end(), 0);
         }},
        {"inside the second sample header", headers[1] + 263 + 40 + 20,
         [](XmModule& m) {
             // A sample header that is not complete counts as no sample at all. The first sample's
             // header is whole but its data is gone, so that one remains as silence.
             m.instruments[1].samples.resize(1);
             std::fill(m.instruments[1].samples[0].data.begin(),
                       m.instruments[1].samples[0].data.end(), 0);
             m.instruments[2].samples.clear();
             m.instruments[3].samples.clear();
         }},
        {"inside an instrument header's first fields", headers[2] + 20,
         [](XmModule& m) {
             m.instruments[2].samples.clear();
             m.instruments[3].samples.clear();
         }},
        {"inside an instrument header's sample header size", headers[2] + 29,
         [](XmModule& m) {
             // The first 29 bytes state that there is a sample, but the size of its header is
             // missing. Here and in the other cuts inside this header the instrument must end up
             // without samples.
             m.instruments[2].samples.clear();
             m.instruments[3].samples.clear();
         }},
        {"inside an instrument header's keymap", headers[2] + 100,
         [](XmModule& m) {
             m.instruments[2].samples.clear();
             m.instruments[3].samples.clear();
         }},
        {"at an instrument header", headers[2],
         [](XmModule& m) {
             m.instruments[2].samples.clear();
             m.instruments[3].samples.clear();
         }},
        {"inside the pattern data", headers[0] - 10,
         [](XmModule& m) {
             XmCellAt(m, 0, 14, 0) = {}; // the last note is in the bytes cut off
             for (XmInstrument& i : m.instruments)
                 i.samples.clear();
         }},
    };
    const std::vector<uint8_t> file = WriteXm(whole);
    const std::vector<int16_t> full = RenderSong(file);
    // RenderSong returns nothing on failure, so without this check two failed renderings could
    // compare equal below.
    ASSERT_FALSE(full.empty());
    for (const Case& c : cases) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + c.cut);
        XmModule heldModule = whole;
        c.held(heldModule);
        // The cut file and a complete module written to match what it still holds must give the
        // same records and the same sound.
        LoadedModule l(cut), held(heldModule);
        ASSERT_TRUE(held.ok) << c.what;
        EXPECT_TRUE(l.ok) << c.what;
        if (!l.ok) continue;
        // The count comes from the file header, so instruments lost to the cut still have a
        // record, just without samples.
        ASSERT_EQ(4, l.song.instrumentCount) << c.what;
        for (size_t i = 0; i < 4; i++) {
            for (size_t k = 0; k < 16; k++) {
                const SampleRecord* got = l.Sample(i, k);
                const SampleRecord* want = held.Sample(i, k);
                EXPECT_EQ(want == nullptr, got == nullptr)
                    << c.what << ", instrument " << i + 1 << " sample " << k;
                if (!want || !got) continue;
                EXPECT_EQ(want->length, got->length) << c.what;
                EXPECT_EQ(held.Data(i, k), l.Data(i, k))
                    << c.what << ", instrument " << i + 1 << " sample " << k;
            }
        }
        std::vector<int16_t> played = RenderSong(cut);
        EXPECT_EQ(RenderSong(WriteXm(heldModule)), played) << c.what;
        // A file source does not know where it ends until a read comes short.
        EXPECT_EQ(RenderSong(cut, true), played) << c.what << ", from a file";
        // Lost samples must not shorten the song, whose length comes from its orders, rows and
        // tempo.
        EXPECT_EQ(full.size(), played.size()) << c.what;
        // What the file still holds of the first instrument is heard.
        bool audible = std::any_of(played.begin(), played.end(), [](int16_t v) { return v != 0; });
        // The first note plays the first instrument. The one cut that removes that instrument's
        // sample, inside the pattern data, takes away all the samples, and so the whole song must
        // be silent.
        EXPECT_EQ(!heldModule.instruments[0].samples.empty(), audible) << c.what;
    }
}

TEST(Loader, EveryCutOfAModuleLoadsSafely) {
    // Cut at every byte, each cut module must load or be rejected without any
    // read outside its source (the sanitizer build checks) and with every
    // pointer it leaves behind usable.
    XmInstrument ins = MakeXmInstrument(Sample8({1, 2, 3, 4, 5, 6}));
    ins.samples.push_back(XmSample{});
    ins.samples[1].is16Bit = true;
    ins.samples[1].data = {100, -100, 100};
    // The ping-pong loop over the last two samples brings the loop repair and the guard into the
    // cut modules too.
    ins.samples[1].loopType = 2;
    ins.samples[1].loopStart = 1;
    ins.samples[1].loopLength = 2;
    ins.volumeEnvelope.points = {{0, 10}, {3, 60}, {9, 0}};
    ins.volumeEnvelope.type = 1;
    XmModule m = MakeXmModule(2, 3);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0x40, 0xF, 3};
    XmCellAt(m, 0, 2, 1) = {50, 2, 0, 0, 0};
    // The empty instrument in the middle adds cuts inside a header without samples, with another
    // instrument still to come.
    m.instruments = {ins, XmInstrument{}, MakeXmInstrument(Sample8({9}))};
    std::vector<uint8_t> whole = WriteXm(m);
    int loaded = 0;
    for (size_t cut = 0; cut <= whole.size(); cut++) {
        // Each cut gets a vector of its own, moved into the object, so the source memory ends at
        // the cut and a read past it is one the sanitizer can catch.
        LoadedModule l(std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
        // Before offset 71 the pattern count is not there yet.
        if (cut < 71) {
            EXPECT_FALSE(l.ok) << cut;
        }
        if (!l.ok) continue;
        loaded++;
        // Summing makes the loops below touch each cell and sample entry, so a bad pointer or a
        // wrong length shows up as a bad read.
        uint64_t sum = 0;
        for (uint32_t p = 0; p < l.song.patternSlotCount; p++) {
            if (!l.song.patterns[p].cells) continue;
            for (uint32_t i = 0; i < l.song.patterns[p].rowCount * l.song.channelCount; i++)
                sum += l.song.patterns[p].cells[i].note;
        }
        for (uint32_t i = 0; i < l.song.instrumentCount; i++) {
            for (const SampleRecord* s : l.song.instruments[i].samples) {
                if (!s) continue;
                // The three entries after the end belong to the allocation as well and must be
                // readable for each sample, however little of its data was there.
                for (uint32_t k = 0; k < s->length + 3; k++)
                    sum += uint16_t(SampleData(s)[k]);
            }
        }
        // For the complete file the sum can't be zero, which shows that the loops really reached
        // notes and sample values.
        if (cut == whole.size()) {
            EXPECT_NE(0u, sum);
        }
    }
    EXPECT_GT(loaded, 0);
}

} // namespace
