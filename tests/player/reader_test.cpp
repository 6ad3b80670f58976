// The module reader's three sources: memory, embedded resources and files
// through the 8 KB read cache, which must deliver exactly what a memory
// image of the same bytes delivers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/resources.h"
#include "player/loader.h"
#include "player/reader.h"
#include "tools/xmwriter/xmwriter.h"

namespace {

// The file source's cache (the player lends it its mixer's accumulators).
uint8_t CacheMemory[ReadCacheBytes];

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = uint8_t(i * 131 + (i >> 8) * 7 + 1);
    return b;
}

std::string WriteTempFile(const std::vector<uint8_t>& bytes) {
    char name[] = "/tmp/alefest-reader-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ssize_t(bytes.size()), write(fd, bytes.data(), bytes.size()));
    close(fd);
    return name;
}

TEST(MemoryReader, ReadsWithinAndStopsAtTheEnd) {
    std::vector<uint8_t> image = Pattern(100);
    ModuleReader r;
    OpenMemoryReader(&r, image.data(), 100);
    uint8_t buffer[40];
    EXPECT_EQ(30u, ReadModuleBytes(&r, buffer, 30));
    EXPECT_EQ(0, std::memcmp(buffer, image.data(), 30));
    EXPECT_EQ(30u, r.position);

    // A read over the end copies the rest and leaves the remainder alone.
    SeekModule(&r, 90, false);
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(10u, ReadModuleBytes(&r, buffer, 40));
    EXPECT_EQ(0, std::memcmp(buffer, image.data() + 90, 10));
    EXPECT_EQ(0xEE, buffer[10]);
    EXPECT_EQ(100u, r.position);
    // At the end nothing more is copied.
    std::memset(buffer, 0x11, sizeof buffer);
    EXPECT_EQ(0u, ReadModuleBytes(&r, buffer, 40));
    EXPECT_EQ(0x11, buffer[0]);
    EXPECT_EQ(100u, r.position);
}

TEST(MemoryReader, SeeksOnlyWithinTheSource) {
    struct Case {
        uint32_t from;
        int64_t offset;
        bool relative;
        uint32_t expected;
    };
    const Case cases[] = {
        {10, 50, false, 50},
        {10, 100, false, 100},
        {10, 101, false, 10},
        {10, -1, false, 10},
        {10, 20, true, 30},
        {10, -10, true, 0},
        {10, -11, true, 10},
        {10, 90, true, 100},
        {10, 91, true, 10},
        {10, int64_t(0xFFFFFFFF) - 241 + 1, true, 10}, // would wrap in 32 bits
        {10, -int64_t(0xFFFFFFF6), true, 10},
    };
    std::vector<uint8_t> image = Pattern(100);
    for (const Case& c : cases) {
        ModuleReader r;
        OpenMemoryReader(&r, image.data(), 100);
        SeekModule(&r, c.from, false);
        SeekModule(&r, c.offset, c.relative);
        EXPECT_EQ(c.expected, r.position) << c.from << (c.relative ? " + " : " to ") << c.offset;
    }
}

TEST(FileReader, DeliversWhatMemoryDeliversAcrossCacheBlocks) {
    std::vector<uint8_t> image = Pattern(40000);
    std::string name = WriteTempFile(image);
    struct Step {
        int64_t seekTo; // -1: go on from where the last read ended
        uint32_t count;
    };
    // Small reads inside one block, reads over a block boundary, reads of
    // several whole blocks that go straight to the destination, reads that
    // end on a boundary, backwards seeks into the cached block and out of it,
    // and reads over the end of the file.
    const Step steps[] = {{0, 336},    {-1, 9},      {-1, 7800}, {-1, 200},     {8190, 4},
                          {-1, 1},     {100, 20000}, {-1, 100},  {8192, 8192},  {-1, 3},
                          {16383, 1},  {16384, 1},   {500, 1},   {30000, 9000}, {-1, 2000},
                          {39990, 50}, {-1, 10},     {5, 39995}, {0, 40000},    {24576, 16384}};
    ModuleReader file, memory;
    ASSERT_TRUE(OpenFileReader(&file, name.c_str(), CacheMemory));
    OpenMemoryReader(&memory, image.data(), uint32_t(image.size()));
    for (const Step& s : steps) {
        if (s.seekTo >= 0) {
            SeekModule(&file, s.seekTo, false);
            SeekModule(&memory, s.seekTo, false);
        }
        uint32_t start = file.position;
        std::vector<uint8_t> a(s.count, 0xAB), b(s.count, 0xAB);
        uint32_t gotFile = ReadModuleBytes(&file, a.data(), s.count);
        uint32_t gotMemory = ReadModuleBytes(&memory, b.data(), s.count);
        EXPECT_EQ(gotMemory, gotFile) << "read " << s.count << " at " << start;
        EXPECT_EQ(b, a) << "read " << s.count << " at " << start;
        // A file has no known size: its position always moves by the count.
        EXPECT_EQ(start + s.count, file.position);
    }
    // The last read went past the end of the file: the cache was loaded with
    // the final, short block, and no stale bytes of the buffer came through.
    EXPECT_TRUE(file.cacheValid);
    EXPECT_EQ(40000u - 40000u % 8192, file.cacheStart);
    EXPECT_EQ(40000u % 8192, file.cacheBytes);
    CloseModuleReader(&file);
    std::remove(name.c_str());
}

TEST(FileReader, LargeReadsGoStraightToTheDestination) {
    std::vector<uint8_t> image = Pattern(70000);
    std::string name = WriteTempFile(image);
    ModuleReader r;
    ASSERT_TRUE(OpenFileReader(&r, name.c_str(), CacheMemory));
    SeekModule(&r, 1000, false);
    std::vector<uint8_t> buffer(50000);
    EXPECT_EQ(50000u, ReadModuleBytes(&r, buffer.data(), 50000));
    EXPECT_EQ(0, std::memcmp(buffer.data(), image.data() + 1000, 50000));
    // Only the block holding the end of the request went through the cache.
    EXPECT_EQ(49152u, r.cacheStart);
    CloseModuleReader(&r);
    std::remove(name.c_str());
}

TEST(FileReader, AFileThatCannotBeOpenedReadsNothing) {
    ModuleReader r;
    EXPECT_FALSE(OpenFileReader(&r, "/nonexistent/alefest.xm", CacheMemory));
    uint8_t buffer[16];
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(0u, ReadModuleBytes(&r, buffer, 16));
    EXPECT_EQ(0x5A, buffer[0]);
    CloseModuleReader(&r);
}

TEST(ResourceReader, FindsBlobsByNameOrNumber) {
    static const uint8_t song[] = {1, 2, 3, 4, 5};
    static const uint8_t other[] = {9, 8};
    static const ResourceEntry table[] = {{"SONG", song, sizeof song}, {"#7", other, sizeof other}};
    RegisterResources(table, 2);
    ModuleReader r;
    uint8_t buffer[8] = {};
    OpenResourceReader(&r, "SONG");
    EXPECT_EQ(5u, r.size);
    EXPECT_EQ(5u, ReadModuleBytes(&r, buffer, 8));
    EXPECT_EQ(5, buffer[4]);
    OpenResourceReader(&r, reinterpret_cast<const char*>(uintptr_t(7)));
    EXPECT_EQ(2u, ReadModuleBytes(&r, buffer, 8));
    EXPECT_EQ(9, buffer[0]);
    OpenResourceReader(&r, "MISSING");
    EXPECT_EQ(0u, r.size);
    EXPECT_EQ(0u, ReadModuleBytes(&r, buffer, 8));
    RegisterResources(nullptr, 0);
}

// Every record of a loaded module, as one string of bytes to compare.
std::string Fingerprint(const SongState& s) {
    std::string f(reinterpret_cast<const char*>(s.orderTable), 256);
    auto add = [&f](const void* p, size_t n) { f.append(static_cast<const char*>(p), n); };
    add(&s.channelCount, 4);
    for (uint32_t p = 0; p < s.patternSlotCount; p++) {
        add(&s.patterns[p].rowCount, 2);
        if (s.patterns[p].cells)
            add(s.patterns[p].cells, s.patterns[p].rowCount * s.channelCount * sizeof(PatternCell));
    }
    for (uint32_t i = 0; i < s.instrumentCount; i++) {
        add(s.instruments[i].keymap, 208);
        for (const SampleRecord* r : s.instruments[i].samples)
            if (r) add(r, sizeof(SampleRecord) + 2 * (r->length + 3));
    }
    return f;
}

TEST(ModuleSources, AllThreeLoadTheSameModule) {
    XmModule m = MakeXmModule(4, 64);
    for (int row = 0; row < 64; row += 3)
        XmCellAt(m, 0, uint16_t(row), uint16_t(row % 4)) = {uint8_t(row + 1), 1, 0x30, 0xA, 0x12};
    XmSample big; // larger than several cache blocks, so the file source reads it straight through
    big.is16Bit = true;
    for (int i = 0; i < 30000; i++)
        big.data.push_back(int16_t(i * 37));
    m.instruments = {MakeXmInstrument(big), XmInstrument{}, MakeXmInstrument(XmSample{})};
    m.instruments[2].samples[0].data = {1, 2, 3};
    m.orders = {0, 2};
    std::vector<uint8_t> bytes = WriteXm(m);
    std::string name = WriteTempFile(bytes);
    static ResourceEntry table[1];
    table[0] = {"MODULE", bytes.data(), uint32_t(bytes.size())};
    RegisterResources(table, 1);

    std::string fingerprints[3];
    for (int kind = 0; kind < 3; kind++) {
        ModuleReader r;
        if (kind == 0) OpenMemoryReader(&r, bytes.data(), uint32_t(bytes.size()));
        if (kind == 1) OpenResourceReader(&r, "MODULE");
        if (kind == 2) {
            ASSERT_TRUE(OpenFileReader(&r, name.c_str(), CacheMemory));
        }
        PrivateHeap* heap = CreatePrivateHeap(0);
        SongState song{};
        ASSERT_TRUE(LoadModule(&r, heap, &song)) << kind;
        CloseModuleReader(&r);
        fingerprints[kind] = Fingerprint(song);
        DestroyPrivateHeap(heap);
    }
    EXPECT_GT(fingerprints[0].size(), 60000u);
    EXPECT_EQ(fingerprints[0], fingerprints[1]);
    EXPECT_EQ(fingerprints[0], fingerprints[2]);
    RegisterResources(nullptr, 0);
    std::remove(name.c_str());
}

TEST(ModuleSources, AFileCutShortLoadsLikeTheSameCutInMemory) {
    XmModule m = MakeXmModule(2, 8);
    XmSample s;
    for (int i = 0; i < 20000; i++)
        s.data.push_back(int16_t(i % 200 - 100));
    m.instruments = {MakeXmInstrument(s)};
    std::vector<uint8_t> bytes = WriteXm(m);
    bytes.resize(bytes.size() - 9000);
    std::string name = WriteTempFile(bytes);
    std::string fingerprints[2];
    for (int kind = 0; kind < 2; kind++) {
        ModuleReader r;
        if (kind == 0) OpenMemoryReader(&r, bytes.data(), uint32_t(bytes.size()));
        if (kind == 1) {
            ASSERT_TRUE(OpenFileReader(&r, name.c_str(), CacheMemory));
        }
        PrivateHeap* heap = CreatePrivateHeap(0);
        SongState song{};
        ASSERT_TRUE(LoadModule(&r, heap, &song));
        CloseModuleReader(&r);
        fingerprints[kind] = Fingerprint(song);
        const SampleRecord* loaded = song.instruments[0].samples[0];
        EXPECT_EQ(0, SampleData(loaded)[19999]) << kind;
        EXPECT_NE(0, SampleData(loaded)[10000]) << kind;
        DestroyPrivateHeap(heap);
    }
    EXPECT_EQ(fingerprints[0], fingerprints[1]);
    std::remove(name.c_str());
}

} // namespace
