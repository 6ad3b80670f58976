#pragma once
// What the player's offline entry makes of the embedded module, for tests
// that compare the audio of a live or recorded run against it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/embedded.h"
#include "player/offline.h"

// At least `frames` stereo frames of the song, whole 1,024-frame blocks, and
// the song position at the end of each block.
inline void RenderOffline(size_t frames, std::vector<int16_t>* samples,
                          std::vector<uint32_t>* positions) {
    ASSERT_TRUE(LoadOfflineModule(ModuleImage, ModuleImageSize, SourceMemory));
    int16_t block[1024 * 2];
    while (samples->size() < frames * 2) {
        ASSERT_TRUE(RenderNextBlock(block));
        samples->insert(samples->end(), block, block + 2048);
        positions->push_back(RenderedPosition());
    }
    UnloadOfflineModule();
}
