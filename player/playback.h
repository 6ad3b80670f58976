// One player's playback state: the song and its heap, the mixer's
// accumulators, the looping output buffer of 16 blocks, the position ring,
// and the values shared with the callers' thread (each a single word written
// by one side only). Every player is one such record; nothing of playback is
// shared between two of them, so several can mix at once on threads of
// their own. The demo's interface works on DefaultPlayer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "player/mixer.h"
#include "player/module.h"
#include "platform/sound.h"

struct PrivateHeap;
struct ThreadHandle;

constexpr uint32_t OutputBlockCount = 16;

// One block of the output buffer: BlockFrames frames of 16-bit stereo, left
// first.
using OutputBlock = int16_t[BlockFrames * 2];

// What is published for each output block: its levels (left mean in the high
// 16 bits, right in the low 16 bits), then the song position at its end
// (order in the high 16 bits, row in the low 16 bits).
struct PositionSlot {
    std::atomic<uint32_t> levels;
    std::atomic<uint32_t> position;
};

struct Player {
    SongState song;
    PrivateHeap* heap; // every record of the loaded module; null when idle
    size_t heapLimit;  // the most the heap may take, in bytes; 0: no limit
    // Accumulators of the block being mixed: left, right, left, right, ...
    // While a module is being loaded from a file they are its read cache,
    // which is no longer needed once playback runs.
    alignas(32) int32_t mixBuffer[BlockFrames * 2];
    alignas(16) OutputBlock outputBuffer[OutputBlockCount];
    uint32_t mixIndex; // the block MixBlock fills next, 0..15

    std::atomic<uint32_t> stopRequest; // non-zero: the output thread returns
    std::atomic<uint8_t> paused;       // mix silence, hold the song
    // Frames of the block mixed last that belong to the song: BlockFrames, or
    // fewer in the block in which a song played to its end ended.
    uint32_t mixedFrames;
    std::atomic<uint32_t> outputVolume;      // 0..32768; 0 = never set
    std::atomic<uint32_t> positionReadIndex; // the slot callers read, 0..15
    PositionSlot positionRing[OutputBlockCount];
    std::atomic<uint32_t> playTime; // milliseconds of audio mixed since the start

    // Rendering without a device: the slot of the block rendered last;
    // OutputBlockCount before the first one.
    uint32_t renderedSlot = OutputBlockCount;

    // Set by the output side while it has a sound device open: stops the
    // device, takes the output buffer back from it and closes it. The teardown
    // calls it before anything the device reads goes; null when there is no
    // device (rendering without one).
    void (*releaseOutputDevice)(Player* player);

    // The output side: the device, the buffer handed to it and the thread
    // that keeps it full.
    SoundDevice* device;
    SoundBuffer outputHeader;
    ThreadHandle* outputThread;
    // A copy of the module's name, written only on the caller's thread. The
    // output thread clears the song's title itself when a one-time song ends,
    // so the title handed out is this copy, valid while playing says so.
    char titleCopy[24];
    std::atomic<uint8_t> playing;
};

// The one player of the demo's interface (player/interface.h) and of the
// offline entry's plain calls (player/offline.h).
extern Player DefaultPlayer;

// Frees the module and forgets what was published: mix index 0, the sound
// device released, the heap destroyed, the position ring, play time and title
// cleared. Runs at a stop, after a failed start and at the end of a PlayOnce
// song.
void ReleasePlayback(Player& player);

// The end of a PlayOnce song, on the thread that mixes: asks the output
// thread to return and releases everything at once.
void EndPlayback(Player& player);
