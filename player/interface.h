// The module player as the rest of the program sees it: start a module, stop
// it, pause, jump, change the volume, and read what is being heard.
//
// Playing runs on an output thread of its own that keeps the sound device's
// looping buffer of 16 blocks (about a third of a second) filled. Every value
// shared with that thread is a single aligned word written by one side only,
// so none of these calls takes a lock or waits, except StopModule, which waits
// for the thread to end.
#pragma once

#include <cstdint>

#include "player/flags.h"
#include "player/module.h"

// PlayModule takes the flags of player/flags.h.

// Stops whatever plays, loads the module and starts it. The first 16 blocks
// are mixed on the calling thread before the device starts. Returns non-zero
// when the module plays, 0 when it was rejected, the device refused the
// buffer, no thread could be started, or a PlayOnce song already ended within
// those first 16 blocks. A null source only stops.
int PlayModule(const void* source, uintptr_t sizeOrModule, uint32_t flags);

// Stops the output thread, closes the device and frees the module. Does
// nothing when idle.
void StopModule();

// Pausing mixes silence and holds the song where it is; both take effect with
// the next block mixed.
void PauseModule();
void ResumeModule();

// Order index (high 16 bits) and row (low 16 bits) at the end of the block the
// device is playing now; 0 when idle.
uint32_t GetMusicPosition();

// The same as a record.
SongPosition GetSongPosition();

// Mean absolute output of the block being heard: left in the high 16 bits,
// right in the low 16 bits.
uint32_t GetOutputLevels();

// Milliseconds of audio mixed since the start; runs up to 16 blocks ahead of
// what is heard. 0 when idle.
uint32_t GetPlayTime();

// Continues the song at row 0 of the given order (the low 16 bits; an order at
// or beyond the song's length means order 0) from its next row.
void JumpToOrder(uint32_t order);

// Master volume in 26 steps of 2 dB: 25 is full volume, 0 is 1/32768 of it
// (faint, not silent); steps above 25 count as 25. Kept across stops and
// starts.
void SetOutputVolume(uint32_t step);

// The module's name, zero-terminated; empty when idle.
const char* GetModuleTitle();
