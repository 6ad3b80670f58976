// Turns an XM module read from a ModuleReader into the player's records.
#pragma once

#include "player/module.h"
#include "player/quirks.h"
#include "player/reader.h"

struct PrivateHeap;

// Parses the module in one forward pass and builds every record in heap;
// song receives the header fields, its title, the record tables and the
// sequencer's start position; ModuleTitle gets a copy of the title. Returns false when the module is
// rejected or an allocation fails; song then holds no usable module, and the
// caller destroys the heap with whatever was allocated from it. The caller
// also closes the reader. quirks chooses the way the song is played
// (player/quirks.h); the loader itself follows ShortEnvelopesOff.
bool LoadModule(ModuleReader* reader, PrivateHeap* heap, SongState* song,
                uint32_t quirks = DemoQuirks);
