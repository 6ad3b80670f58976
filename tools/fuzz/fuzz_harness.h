// What one fuzz input goes through: loaded from memory as a module, then up
// to two seconds of it mixed with the very MixBlock the output thread runs.
// Shared by the fuzz target and the test that replays the inputs it found.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/interface.h"
#include "player/offline.h"

constexpr uint32_t FuzzBlocks = 94; // 94 x 1024 frames: two seconds

inline void RunFuzzInput(const uint8_t* data, size_t size) {
    static int16_t block[1024 * 2];
    if (!LoadOfflineModule(data, size, SourceMemory | PlayOnce)) return;
    for (uint32_t i = 0; i < FuzzBlocks; i++)
        if (!RenderNextBlock(block)) break;
    UnloadOfflineModule();
}
