// The length of a tick: the song's tempo in beats per minute as frames.
#pragma once

#include <cstdint>

#include "player/module.h"

// Output frames per tick: 120000 / BPM (a tick is 2.5 / BPM seconds), and
// 120000 for a BPM of 0.
void SetTempo(SongState& song, uint32_t bpm);
