// The song sequencer: walks the song order by order, row by row, tick by tick
// while the output blocks are mixed.
#pragma once

#include <cstdint>

#include "player/module.h"

// Output frames per tick: 120000 / BPM (a tick is 2.5 / BPM seconds), and
// 120000 for a BPM of 0.
void SetTempo(SongState& song, uint32_t bpm);

// Begins the next tick of the song: at a row's first tick moves to the
// requested position, reads the row and decides where the song goes next;
// on later ticks runs the per-tick effects. The tick then lasts
// samplesLeftInTick frames. Returns false when a PlayOnce song has reached
// its end: its last row has been read, but none of its audio is produced.
bool BeginTick(SongState& song);

// Mixes the next output block of the loaded song into the output buffer at
// the mix index, publishes its position and levels and moves the mix index
// on. Returns false when a PlayOnce song reached its end: everything has been
// released and the block was not produced.
bool MixBlock();
