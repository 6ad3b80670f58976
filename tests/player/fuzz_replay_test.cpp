// What the fuzz target runs, as a test, on the fuzzer's seed modules, which
// between them use every effect, loop type and sample kind: each must load
// and play without a report from the sanitizer build. An input the fuzzer
// finds a fault with belongs here too, replayed through RunFuzzInput.
#include <gtest/gtest.h>

#include <algorithm>

#include "player/playback.h"
#include "tools/fuzz/fuzz_harness.h"
#include "tools/fuzz/seed_modules.h"

namespace {

TEST(FuzzReplay, SeedModulesLoadAndPlay) {
    int audible = 0;
    for (int seed = 0; seed < FuzzSeedCount; seed++) {
        std::vector<uint8_t> bytes = WriteXm(FuzzSeedModule(seed));
        ASSERT_TRUE(LoadOfflineModule(bytes.data(), bytes.size(), SourceMemory | PlayOnce))
            << "seed " << seed;
        int16_t block[1024 * 2];
        uint32_t blocks = 0;
        int peak = 0;
        while (blocks < FuzzBlocks && RenderNextBlock(block)) {
            blocks++;
            for (int16_t s : block)
                peak = std::max(peak, std::abs(int(s)));
        }
        UnloadOfflineModule();
        EXPECT_GT(blocks, 0u) << "seed " << seed;
        if (peak > 0) audible++;
    }
    EXPECT_GT(audible, FuzzSeedCount / 2);
}

// The whole of what the fuzz target runs, both ways of playing included.
TEST(FuzzReplay, SeedModulesGoThroughTheFuzzTarget) {
    for (int seed = 0; seed < FuzzSeedCount; seed++) {
        std::vector<uint8_t> bytes = WriteXm(FuzzSeedModule(seed));
        RunFuzzInput(bytes.data(), bytes.size());
        EXPECT_EQ(DefaultPlayer.heap, nullptr) << "seed " << seed;
    }
}

} // namespace
