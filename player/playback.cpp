#include "player/playback.h"

#include "platform/heap.h"

Player DefaultPlayer;

void ReleasePlayback(Player& player) {
    player.mixIndex = 0;
    player.mixedFrames = 0;

    // The sound device is reset and closed between the mix index and the heap:
    // it must stop reading the output buffer before anything else goes.
    if (player.releaseOutputDevice != nullptr) player.releaseOutputDevice(&player);

    if (player.heap != nullptr) {
        PrivateHeap* heap = player.heap;
        player.heap = nullptr;
        DestroyPrivateHeap(heap);
        // The song's tables pointed into the heap.
        SongState& song = player.song;
        song.patterns = nullptr;
        song.instruments = nullptr;
        song.voices = nullptr;
        song.channels = nullptr;
        player.positionReadIndex.store(0, std::memory_order_relaxed);
        player.playTime.store(0, std::memory_order_relaxed);
        for (PositionSlot& slot : player.positionRing) {
            slot.levels.store(0, std::memory_order_relaxed);
            slot.position.store(0, std::memory_order_relaxed);
        }
        for (int i = 0; i < 4; ++i)
            song.title[i] = 0;
    }
}

void EndPlayback(Player& player) {
    player.stopRequest.store(1, std::memory_order_relaxed);
    // The output thread returns at its next check. Its handle stays with the
    // output side, which waits for the thread at the next stop so that
    // nothing it used is touched before it has gone.
    ReleasePlayback(player);
}
