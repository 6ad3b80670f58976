// Turns an XM module read from a ModuleReader into the player's records.
#pragma once

#include "player/module.h"
#include "player/quirks.h"
#include "player/reader.h"

struct PrivateHeap;

// Why the loader rejected a module.
enum LoadFailure : uint8_t {
    LoadAccepted = 0,
    LoadBadSongHeader,   // no patterns, or a song length of 0 or above 256
    LoadBadChannelCount, // 0 or above 64 channels
    LoadBadPatternRows,  // a pattern with data has 0 or more than 256 rows
    LoadBadInstrument,   // an instrument's sample header above 40 bytes, or over 16 samples
    LoadSampleTooLong,   // a sample of 2^22 samples or more
    LoadOutOfMemory,     // an allocation from the heap failed
};

// Parses the module in one forward pass and builds every record in heap;
// song receives the header fields, its title, the record tables and the
// sequencer's start position. Returns false when the module is
// rejected or an allocation fails; song then holds no usable module, and the
// caller destroys the heap with whatever was allocated from it. The caller
// also closes the reader. quirks chooses the way the song is played
// (player/quirks.h); the loader itself follows ShortEnvelopesOff. failure,
// when given, receives the reason for a reject (LoadAccepted on success).
bool LoadModule(ModuleReader* reader, PrivateHeap* heap, SongState* song,
                uint32_t quirks = DemoQuirks, LoadFailure* failure = nullptr);
