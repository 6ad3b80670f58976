#include "player/offline.h"

#include <cstring>

#include "platform/heap.h"
#include "player/loader.h"
#include "player/playback.h"
#include "player/reader.h"
#include "player/sequencer.h"

// Slot of the block rendered last; OutputBlockCount before the first one.
static uint32_t RenderedSlot = OutputBlockCount;

bool LoadOfflineModule(const void* source, uintptr_t sizeOrModule, uint32_t flags) {
    ReleasePlayback();
    RenderedSlot = OutputBlockCount;
    if (source == nullptr) return false;

    ModuleReader reader{};
    if (flags & SourceMemory) {
        OpenMemoryReader(&reader, source, uint32_t(sizeOrModule));
    } else if (flags & SourceFile) {
        OpenFileReader(&reader, static_cast<const char*>(source));
    } else {
        OpenResourceReader(&reader, static_cast<const char*>(source));
    }
    PlayingOnce.store((flags & PlayOnce) ? 1 : 0, std::memory_order_relaxed);
    PlayingToEnd.store((flags & PlayToSongEnd) ? 1 : 0, std::memory_order_relaxed);
    ForgetRowsPlayed();
    Paused.store((flags & StartPaused) ? 1 : 0, std::memory_order_relaxed);
    if (OutputVolume.load(std::memory_order_relaxed) == 0)
        OutputVolume.store(32768, std::memory_order_relaxed);

    PlayerHeap = CreatePrivateHeap(0);
    if (PlayerHeap == nullptr) {
        CloseModuleReader(&reader);
        return false;
    }
    bool loaded = LoadModule(&reader, PlayerHeap, &Song,
                             (flags & TrackerFaithful) ? TrackerQuirks : DemoQuirks);
    CloseModuleReader(&reader);
    if (!loaded) {
        ReleasePlayback();
        return false;
    }
    StopRequest.store(0, std::memory_order_relaxed);
    return true;
}

bool RenderNextBlock(int16_t* block) {
    if (PlayerHeap == nullptr) return false;
    uint32_t slot = MixIndex;
    if (!MixBlock()) {
        RenderedSlot = OutputBlockCount;
        return false;
    }
    std::memcpy(block, OutputBuffer[slot], sizeof(OutputBlock));
    RenderedSlot = slot;
    // Readers of the ring see the block just made, as they see the block the
    // device plays when the output thread runs.
    if (!Paused.load(std::memory_order_relaxed))
        PositionReadIndex.store(slot, std::memory_order_relaxed);
    return true;
}

uint32_t RenderedPosition() {
    return RenderedSlot < OutputBlockCount
               ? PositionRing[RenderedSlot].position.load(std::memory_order_relaxed)
               : 0;
}

uint32_t RenderedFrames() {
    return RenderedSlot < OutputBlockCount ? MixedFrames : 0;
}

uint32_t RenderedLevels() {
    return RenderedSlot < OutputBlockCount
               ? PositionRing[RenderedSlot].levels.load(std::memory_order_relaxed)
               : 0;
}

void UnloadOfflineModule() {
    ReleasePlayback();
    RenderedSlot = OutputBlockCount;
}
