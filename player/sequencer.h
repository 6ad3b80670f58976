// The song sequencer: walks the song order by order, row by row, tick by tick
// while the output blocks are mixed.
#pragma once

#include <cstdint>

#include "player/module.h"
#include "player/tempo.h"

struct Player;

// Begins the next tick of the song: at a row's first tick moves to the
// requested position, reads the row and decides where the song goes next;
// on later ticks runs the per-tick effects. The tick then lasts
// samplesLeftInTick frames. Returns false when a PlayOnce song has reached
// its end: its last row has been read, but none of its audio is produced.
// A song played to its end (playToEnd) returns false instead at the row
// tick after its last row, or at the row tick that would go back to a row it
// has already played, without reading that row: the song is over, and
// songEnded is set.
bool BeginTick(SongState& song);

// Mixes the next output block of the player's song into its output buffer at
// the mix index, publishes its position and levels and moves the mix index
// on. Returns false when a PlayOnce song reached its end: everything has been
// released and the block was not produced. A song played to its end makes
// the block in which it ends with mixedFrames below BlockFrames (the rest is
// silence); the call after that, or one whose block would hold nothing of the
// song, releases everything and returns false.
bool MixBlock(Player& player);
