/*
 * Loads a module into a player and mixes it one block per call, at the caller's pace. A load must
 * succeed before blocks can be rendered; each render lets MixBlock fill a slot of the player's
 * ring, copies that slot out and remembers it in renderedSlot. The position, frame and level
 * getters read through that slot, and OutputBlockCount, one past the last index, marks that there
 * is none. The plain calls at the end forward to DefaultPlayer.
 */
#include "player/offline.h"

#include <cstring>

#include "platform/heap.h"
#include "player/loader.h"
#include "player/playback.h"
#include "player/reader.h"
#include "player/sequencer.h"

bool LoadPlayerModule(Player& player, const void* source, uintptr_t sizeOrModule, uint32_t flags,
                      LoadFailure* failure) {
    ReleasePlayback(player);
    player.renderedSlot = OutputBlockCount;
    if (failure) *failure = LoadAccepted;
    if (source == nullptr) return false;

    ModuleReader reader{};
    // SourceMemory is tested first and so wins if SourceFile is set too; with neither, the source
    // is taken as a resource name.
    if (flags & SourceMemory) {
        OpenMemoryReader(&reader, source, uint32_t(sizeOrModule));
    } else if (flags & SourceFile) {
        // The mixer's accumulators are free until the first block.
        OpenFileReader(&reader, static_cast<const char*>(source), player.mixBuffer);
    } else {
        OpenResourceReader(&reader, static_cast<const char*>(source));
    }
    player.paused.store((flags & StartPaused) ? 1 : 0, std::memory_order_relaxed);
    // Zero means never set, so a first load gets full volume, while a volume chosen earlier
    // survives later loads.
    if (player.outputVolume.load(std::memory_order_relaxed) == 0)
        player.outputVolume.store(32768, std::memory_order_relaxed);

    player.heap = CreatePrivateHeap(player.heapLimit);
    if (player.heap == nullptr) {
        CloseModuleReader(&reader);
        if (failure) *failure = LoadOutOfMemory;
        return false;
    }
    bool loaded = LoadModule(&reader, player.heap, &player.song,
                             (flags & TrackerFaithful) ? TrackerQuirks : DemoQuirks, failure);
    // Closed before the result is examined, so both outcomes release the reader.
    CloseModuleReader(&reader);
    if (!loaded) {
        ReleasePlayback(player);
        return false;
    }
    // A song played to its end starts with no row played (the loader has
    // forgotten them).
    player.song.playOnce = (flags & PlayOnce) ? 1 : 0;
    player.song.playToEnd = (flags & PlayToSongEnd) ? 1 : 0;
    // EndPlayback leaves this at 1 when a one-time song ends; a new song must start with it
    // cleared.
    player.stopRequest.store(0, std::memory_order_relaxed);
    return true;
}

bool RenderPlayerBlock(Player& player, int16_t* block) {
    if (player.heap == nullptr) return false;
    // Taken before mixing, because MixBlock moves mixIndex on and a release sets it back to 0.
    uint32_t slot = player.mixIndex;
    if (!MixBlock(player)) {
        player.renderedSlot = OutputBlockCount;
        return false;
    }
    std::memcpy(block, player.outputBuffer[slot], sizeof(OutputBlock));
    player.renderedSlot = slot;
    // Readers of the ring see the block just made, as they see the block the
    // device plays when the output thread runs.
    if (!player.paused.load(std::memory_order_relaxed))
        player.positionReadIndex.store(slot, std::memory_order_relaxed);
    return true;
}

// For example, order 3 and row 16 come back as 3 x 65536 + 16 = 196624.
uint32_t PlayerRenderedPosition(const Player& player) {
    return player.renderedSlot < OutputBlockCount
               ? player.positionRing[player.renderedSlot].position.load(std::memory_order_relaxed)
               : 0;
}

uint32_t PlayerRenderedFrames(const Player& player) {
    return player.renderedSlot < OutputBlockCount ? player.mixedFrames : 0;
}

uint32_t PlayerRenderedLevels(const Player& player) {
    return player.renderedSlot < OutputBlockCount
               ? player.positionRing[player.renderedSlot].levels.load(std::memory_order_relaxed)
               : 0;
}

void UnloadPlayerModule(Player& player) {
    ReleasePlayback(player);
    // ReleasePlayback doesn't touch renderedSlot, so it is reset here.
    player.renderedSlot = OutputBlockCount;
}

bool LoadOfflineModule(const void* source, uintptr_t sizeOrModule, uint32_t flags) {
    return LoadPlayerModule(DefaultPlayer, source, sizeOrModule, flags);
}

bool RenderNextBlock(int16_t* block) {
    return RenderPlayerBlock(DefaultPlayer, block);
}

uint32_t RenderedFrames() {
    return PlayerRenderedFrames(DefaultPlayer);
}

uint32_t RenderedPosition() {
    return PlayerRenderedPosition(DefaultPlayer);
}

uint32_t RenderedLevels() {
    return PlayerRenderedLevels(DefaultPlayer);
}

void UnloadOfflineModule() {
    UnloadPlayerModule(DefaultPlayer);
}
