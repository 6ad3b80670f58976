// What one fuzz input goes through: loaded from memory as a module, then up
// to two seconds of it mixed with the very MixBlock the output thread runs,
// once the demo's way and once the tracker's way (which loads and plays some
// things otherwise), played to the song's end.
// Shared by the fuzz target and the test that replays the inputs it found.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/flags.h"
#include "player/offline.h"

constexpr uint32_t FuzzBlocks = 94; // 94 x 1024 frames: two seconds

inline void RunFuzzInput(const uint8_t* data, size_t size) {
    static int16_t block[1024 * 2];
    for (uint32_t way : {uint32_t(PlayOnce), uint32_t(TrackerFaithful | PlayToSongEnd)}) {
        if (!LoadOfflineModule(data, size, SourceMemory | way)) return;
        for (uint32_t i = 0; i < FuzzBlocks; i++)
            if (!RenderNextBlock(block)) break;
        UnloadOfflineModule();
    }
}
