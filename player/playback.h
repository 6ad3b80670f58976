// The player's static playback state: the song and its heap, the looping
// output buffer of 16 blocks, and the values shared with the callers' thread
// (each a single word written by one side only).
#pragma once

#include <atomic>
#include <cstdint>

#include "player/mixer.h"
#include "player/module.h"

struct PrivateHeap;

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

extern SongState Song;
extern PrivateHeap* PlayerHeap; // every record of the loaded module; null when idle
extern OutputBlock OutputBuffer[OutputBlockCount];
extern uint32_t MixIndex; // the block MixBlock fills next, 0..15

extern std::atomic<uint32_t> StopRequest;       // non-zero: the output thread returns
extern std::atomic<uint8_t> Paused;             // mix silence, hold the song
extern std::atomic<uint8_t> PlayingOnce;        // end at the song's end instead of restarting
// End where the song ends, its last row played out (offline only): see
// PlayToSongEnd.
extern std::atomic<uint8_t> PlayingToEnd;
// Frames of the block mixed last that belong to the song: BlockFrames, or
// fewer in the block in which a song played to its end ended.
extern uint32_t MixedFrames;
extern std::atomic<uint32_t> OutputVolume;      // 0..32768; 0 = never set
extern std::atomic<uint32_t> PositionReadIndex; // the slot callers read, 0..15
extern PositionSlot PositionRing[OutputBlockCount];
extern std::atomic<uint32_t> PlayTime; // milliseconds of audio mixed since the start

// Set by the output side while it has a sound device open: stops the
// device, takes the output buffer back from it and closes it. The teardown
// calls it before anything the device reads goes; null when there is no
// device (rendering without one).
extern void (*ReleaseOutputDevice)();

// Frees the module and forgets what was published: mix index 0, the sound
// device released, the heap destroyed, the position ring, play time and title
// cleared. Runs at a stop, after a failed start and at the end of a PlayOnce
// song.
void ReleasePlayback();

// The end of a PlayOnce song, on the thread that mixes: asks the output
// thread to return and releases everything at once.
void EndPlayback();
