// Rendering a module without a sound device: loading from each source kind,
// what a failed load leaves, and that every load starts from scratch.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/heap.h"
#include "playing_song.h"

namespace {

using Blocks = std::vector<std::vector<int16_t>>;

// Collects up to count blocks of 2048 values (1024 stereo frames) and stops at the first call that
// yields none, so a list shorter than count means rendering ended early. The one buffer is reused,
// and each push stores a copy.
Blocks Render(int count) {
    Blocks blocks;
    std::vector<int16_t> block(2048);
    for (int i = 0; i < count && RenderNextBlock(block.data()); ++i)
        blocks.push_back(block);
    return blocks;
}

// An empty list counts as silent too, so a caller that needs proof of rendering has to check the
// number of blocks or expect sound.
bool Silent(const Blocks& blocks) {
    for (const auto& b : blocks)
        for (int16_t s : b)
            if (s != 0) return false;
    return true;
}

// Two channels and a few effects that leave song-wide state behind: speed,
// tempo, global volume and its slide memory.
XmModule BusySong() {
    XmModule m = ToneModule(2, 16, 3);
    XmSample& s = m.instruments[0].samples[0];
    // Looping the whole sample keeps its notes sounding; without it a voice stops after the 1000
    // values of the wave.
    s.loopType = 1;
    s.loopLength = uint32_t(s.data.size());
    // Effect 0xF sets the tempo for parameters from 0x20 up and the speed below that: 0x90 gives
    // 144 beats per minute here, while 0x02 on row 9 changes the speed from 3 to 2.
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0xF, 0x90};
    XmCellAt(m, 0, 0, 1) = {61, 1, 0x20, 0x4, 0x46};
    XmCellAt(m, 0, 4, 0) = {0, 0, 0, 0x10, 0x30};
    XmCellAt(m, 0, 6, 1) = {0, 0, 0, 0x11, 0x02};
    XmCellAt(m, 0, 9, 0) = {56, 1, 0, 0xF, 0x02};
    return m;
}

TEST(OfflineLoad, FailedLoadsLeaveNothingLoaded) {
    XmModule noChannels = ToneModule(1, 4);
    // The image is otherwise complete, so the zero channel count alone gets it rejected.
    noChannels.channelField = 0;
    std::vector<uint8_t> image = WriteXm(noChannels);
    struct Case {
        const char* name;
        const void* source;
        uintptr_t size;
        uint32_t flags;
    } cases[] = {
        {"null source", nullptr, 100, SourceMemory},
        {"rejected module", image.data(), image.size(), SourceMemory},
        {"image cut before its header", image.data(), 40, SourceMemory},
        {"missing file", "/nonexistent/alefest/song.xm", 0, SourceFile},
        {"unknown resource", "no such module", 0, 0},
    };
    for (const Case& k : cases) {
        // With a song already loaded, the null heap below shows that the failed load also dropped
        // the earlier song.
        ASSERT_TRUE(LoadSong(ToneModule(1, 4))) << k.name; // something loaded before
        EXPECT_FALSE(LoadOfflineModule(k.source, k.size, k.flags)) << k.name;
        EXPECT_EQ(DefaultPlayer.heap, nullptr) << k.name;
        // The 7 is a marker: it survives only if the refused render leaves the first value alone.
        std::vector<int16_t> block(2048, 7);
        EXPECT_FALSE(RenderNextBlock(block.data())) << k.name;
        EXPECT_EQ(block[0], 7) << k.name;
    }
}

TEST(OfflineLoad, FileSourceRendersLikeTheMemoryImage) {
    XmModule m = BusySong();
    std::vector<uint8_t> image = WriteXm(m);
    std::string path = testing::TempDir() + "/offline_busy_song.xm";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), f), image.size());
    std::fclose(f);

    ASSERT_TRUE(LoadOfflineModule(image.data(), image.size(), SourceMemory));
    Blocks fromMemory = Render(60);
    ASSERT_TRUE(LoadOfflineModule(path.c_str(), 0, SourceFile));
    Blocks fromFile = Render(60);
    std::remove(path.c_str());
    // Two empty lists would also compare equal, so the count and the sound are checked before the
    // comparison means anything.
    ASSERT_EQ(fromMemory.size(), 60u);
    EXPECT_FALSE(Silent(fromMemory));
    EXPECT_TRUE(fromFile == fromMemory);
}

TEST(OfflineLoad, EveryLoadStartsFromScratch) {
    ASSERT_TRUE(LoadSong(BusySong()));
    Blocks first = Render(80);
    // Shows that the first run moved the play time, which gives the zero expected after the reload
    // its meaning.
    EXPECT_NE(DefaultPlayer.playTime.load(), 0u);
    // Loading again, whether the song is still loaded or not, gives the very
    // same blocks: nothing of the first run carries over.
    ASSERT_TRUE(LoadSong(BusySong()));
    EXPECT_EQ(DefaultPlayer.playTime.load(), 0u);
    EXPECT_EQ(RenderedPosition(), 0u);
    Blocks second = Render(80);
    EXPECT_TRUE(second == first);
    UnloadOfflineModule();
    EXPECT_EQ(DefaultPlayer.heap, nullptr);
    ASSERT_TRUE(LoadSong(BusySong()));
    EXPECT_TRUE(Render(80) == first);
}

TEST(OfflineLoad, OutputVolumeIsFullUnlessSetAndIsKept) {
    XmModule m = BusySong();
    // Zero stands for "not set": the load replaces it with 32768, whereas 16423 further down,
    // about half, is kept.
    DefaultPlayer.outputVolume = 0;
    ASSERT_TRUE(LoadSong(m));
    EXPECT_EQ(DefaultPlayer.outputVolume.load(), 32768u);
    Blocks full = Render(20);
    DefaultPlayer.outputVolume = 16423;
    ASSERT_TRUE(LoadSong(m));
    EXPECT_EQ(DefaultPlayer.outputVolume.load(), 16423u);
    Blocks half = Render(20);
    ASSERT_EQ(half.size(), full.size());
    int louder = 0;
    for (size_t b = 0; b < full.size(); ++b)
        for (size_t i = 0; i < 2048; ++i) {
            ASSERT_LE(std::abs(half[b][i]), std::abs(full[b][i]));
            if (std::abs(full[b][i]) > std::abs(half[b][i])) ++louder;
        }
    // Two silent renders would pass the comparison above, so a good number of values must really
    // be louder at full volume.
    EXPECT_GT(louder, 1000);
    // The player is shared by the tests and a load keeps a volume that is set, so full volume is
    // put back.
    DefaultPlayer.outputVolume = 32768;
}

TEST(OfflineLoad, PlayingTakesNoMemoryFromTheHeap) {
    ASSERT_TRUE(LoadSong(BusySong()));
    size_t loaded = HeapBytesAllocated(DefaultPlayer.heap);
    // 300 blocks are 307200 frames, 6.4 seconds at 48000 Hz. The first pass through the 16 rows
    // takes 9 x 3 + 7 x 2 = 41 ticks of 2.5 / 144 s, about 0.7 seconds, so the count also covers
    // playing on past the pattern's end.
    EXPECT_EQ(Render(300).size(), 300u);
    EXPECT_EQ(HeapBytesAllocated(DefaultPlayer.heap), loaded);
}

TEST(OfflineLoad, AnEmptySongIsSilentAndANoteIsNot) {
    ASSERT_TRUE(LoadSong(ToneModule(4, 8)));
    EXPECT_TRUE(Silent(Render(10)));
    XmModule m = ToneModule(4, 8);
    // The note sits in the last of the four channels, so that channel has to reach the mix as
    // well.
    XmCellAt(m, 0, 0, 3) = {49, 1, 0, 0, 0};
    ASSERT_TRUE(LoadSong(m));
    EXPECT_FALSE(Silent(Render(10)));
}

} // namespace
