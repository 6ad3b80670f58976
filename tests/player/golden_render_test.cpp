// Golden renders: a hash of every sample of whole songs played both ways,
// the demo's own music among them. Any change to what the player makes, a
// mixer constant, a rounding, an effect, shows here; a change meant to alter
// the sound must say so by updating the hashes below.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "feature_modules.h"
#include "player/mixer.h"
#include "playing_song.h"
#include "tests/support/child_process.h"

namespace {

struct Render {
    uint64_t frames = 0;
    uint64_t hash = 1469598103934665603ull; // FNV-1a over the 16-bit samples
};

Render RenderWhole(const void* source, uintptr_t size, uint32_t flags) {
    Render r;
    if (!LoadOfflineModule(source, size, flags | PlayToSongEnd)) return r;
    int16_t block[2048];
    while (RenderNextBlock(block)) {
        uint32_t frames = RenderedFrames();
        r.frames += frames;
        for (uint32_t i = 0; i < 2 * frames; ++i)
            r.hash = (r.hash ^ uint16_t(block[i])) * 1099511628211ull;
    }
    return r;
}

std::vector<uint8_t> ReadModule(const char* path) {
    std::string bytes = ReadWholeFile(path);
    return {bytes.begin(), bytes.end()};
}

struct Golden {
    const char* name;
    uint64_t demoFrames, demoHash;
    uint64_t trackerFrames, trackerHash;
};

// The songs: the demo's module, then the modules of the two ways' tests.
const Golden Goldens[] = {
#include "golden_render_hashes.inc"
};

std::vector<std::pair<std::string, std::vector<uint8_t>>> Songs() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> songs;
    songs.push_back({"alefest", ReadModule(ALEFEST_MODULE_PATH)});
    for (const FeatureModule& f : FeatureModules())
        songs.push_back({f.name, WriteXm(f.module)});
    return songs;
}

TEST(GoldenRender, EverySongBothWaysHashesAsRecorded) {
    auto songs = Songs();
    ASSERT_GT(songs[0].second.size(), 100000u) << ALEFEST_MODULE_PATH;
    EXPECT_EQ(songs.size(), std::size(Goldens));
    std::string now;
    bool same = songs.size() == std::size(Goldens);
    for (size_t i = 0; i < songs.size(); ++i) {
        const auto& [name, image] = songs[i];
        Render demo = RenderWhole(image.data(), image.size(), SourceMemory);
        Render tracker = RenderWhole(image.data(), image.size(), SourceMemory | TrackerFaithful);
        char line[200];
        std::snprintf(line, sizeof line, "    {\"%s\", %llu, 0x%016llxull, %llu, 0x%016llxull},\n",
                      name.c_str(), static_cast<unsigned long long>(demo.frames),
                      static_cast<unsigned long long>(demo.hash),
                      static_cast<unsigned long long>(tracker.frames),
                      static_cast<unsigned long long>(tracker.hash));
        now += line;
        if (i >= std::size(Goldens)) continue;
        const Golden& g = Goldens[i];
        EXPECT_EQ(name, g.name);
        EXPECT_EQ(demo.frames, g.demoFrames) << name << ", the demo's way";
        EXPECT_EQ(demo.hash, g.demoHash) << name << ", the demo's way";
        EXPECT_EQ(tracker.frames, g.trackerFrames) << name << ", the tracker's way";
        EXPECT_EQ(tracker.hash, g.trackerHash) << name << ", the tracker's way";
        same = same && name == g.name && demo.frames == g.demoFrames && demo.hash == g.demoHash &&
               tracker.frames == g.trackerFrames && tracker.hash == g.trackerHash;
    }
    if (!same) std::printf("What the player makes now:\n%s", now.c_str());
}

// The mixer's vector path and its plain path make the very same samples.
TEST(GoldenRender, TheDemosMusicIsTheSameWithoutTheVectorUnits) {
    std::vector<uint8_t> image = ReadModule(ALEFEST_MODULE_PATH);
    ASSERT_FALSE(image.empty());
    bool vector = MixWithVectorUnits;
    MixWithVectorUnits = false;
    Render plain = RenderWhole(image.data(), image.size(), SourceMemory);
    MixWithVectorUnits = vector;
    EXPECT_EQ(plain.frames, Goldens[0].demoFrames);
    EXPECT_EQ(plain.hash, Goldens[0].demoHash);
}

} // namespace
