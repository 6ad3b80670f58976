#include "player/playback.h"

#include "platform/heap.h"

SongState Song;
PrivateHeap* PlayerHeap = nullptr;
alignas(16) OutputBlock OutputBuffer[OutputBlockCount];
uint32_t MixIndex = 0;

std::atomic<uint32_t> StopRequest{0};
std::atomic<uint8_t> Paused{0};
std::atomic<uint8_t> PlayingOnce{0};
std::atomic<uint8_t> PlayingToEnd{0};
uint32_t MixedFrames = 0;
std::atomic<uint32_t> OutputVolume{0};
std::atomic<uint32_t> PositionReadIndex{0};
PositionSlot PositionRing[OutputBlockCount];
std::atomic<uint32_t> PlayTime{0};
void (*ReleaseOutputDevice)() = nullptr;

void ReleasePlayback() {
    MixIndex = 0;
    MixedFrames = 0;

    // The sound device is reset and closed between the mix index and the heap:
    // it must stop reading the output buffer before anything else goes.
    if (ReleaseOutputDevice != nullptr) ReleaseOutputDevice();

    if (PlayerHeap != nullptr) {
        PrivateHeap* heap = PlayerHeap;
        PlayerHeap = nullptr;
        DestroyPrivateHeap(heap);
        // The song's tables pointed into the heap.
        Song.patterns = nullptr;
        Song.instruments = nullptr;
        Song.voices = nullptr;
        Song.channels = nullptr;
        PositionReadIndex.store(0, std::memory_order_relaxed);
        PlayTime.store(0, std::memory_order_relaxed);
        for (PositionSlot& slot : PositionRing) {
            slot.levels.store(0, std::memory_order_relaxed);
            slot.position.store(0, std::memory_order_relaxed);
        }
        for (int i = 0; i < 4; ++i)
            ModuleTitle[i] = 0;
    }
}

void EndPlayback() {
    StopRequest.store(1, std::memory_order_relaxed);
    // The output thread returns at its next check. Its handle stays with the
    // output side, which waits for the thread at the next stop so that
    // nothing it used is touched before it has gone.
    ReleasePlayback();
}
