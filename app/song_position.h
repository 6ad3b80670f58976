#pragma once
#include <cstdint>
// The song is the show's clock: once the music runs, the frame loop reads the
// position the player publishes for the audio being heard and splits it into
// the song order and row the scene schedule goes by.

// Song order and row before the first read: no position, so no check of the
// schedule holds during the console intro.
constexpr int NoSongPosition = -1;

// One read of the player's published position per call: the order index from
// the high 16 bits, the row from the low 16 bits.
void ReadSongPosition(int* songOrder, int* songRow);

// Where the position comes from: the player's published position unless a
// test or a tool puts a source of its own here.
extern uint32_t (*SongPositionSource)();

// Called with every position read, for a test or a recorder to watch; the
// show sets none.
extern void (*SongPositionWatcher)(int songOrder, int songRow);
