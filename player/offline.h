// Playing a module without a sound device: the successive 1024-frame blocks
// of 16-bit stereo at 48 kHz, one per call, mixed by the very same MixBlock
// the output thread runs. For the tests, for rendering to a file and for
// recording the show.
//
// Each call works on one player (player/playback.h); the plain calls work on
// DefaultPlayer, the player of PlayModule, and so must not run while
// PlayModule's output thread plays. Any other player renders while it does.
#pragma once

#include <cstdint>

#include "player/flags.h"
#include "player/loader.h"
#include "player/module.h"

struct Player;

// The calls below on a given player. LoadPlayerModule's failure, when given,
// receives the loader's reason for a reject (LoadOutOfMemory also when the
// heap cannot be created).
bool LoadPlayerModule(Player& player, const void* source, uintptr_t sizeOrModule, uint32_t flags,
                      LoadFailure* failure = nullptr);
bool RenderPlayerBlock(Player& player, int16_t* block);
uint32_t PlayerRenderedFrames(const Player& player);
uint32_t PlayerRenderedPosition(const Player& player);
uint32_t PlayerRenderedLevels(const Player& player);
void UnloadPlayerModule(Player& player);

// Loads a module onto the player's private heap, with the source and flags
// of player/flags.h (memory, file or resource source; play once; start
// paused; the way of playing; play to the song's end). Whatever was loaded before is released
// first. Returns false when the source is null, the heap cannot be created or the module is
// rejected; nothing is then loaded.
bool LoadOfflineModule(const void* source, uintptr_t sizeOrModule, uint32_t flags);

// Mixes the next block into block (1024 frames x 2 samples, left first).
// Returns false, and leaves block as it was, when no module is loaded or a
// PlayOnce song has ended: its last row is then not produced and everything
// has been released. A song played to its end ends the same way, after the
// block that holds the song's last frames.
bool RenderNextBlock(int16_t* block);

// Frames of the block just rendered that belong to the song: 1024, except in
// the last block of a song played to its end, which is silent after them.
uint32_t RenderedFrames();

// Published with the block just rendered: the song position at its end (order
// in the high 16 bits, row in the low 16 bits) and its levels (left mean in
// the high 16 bits, right in the low 16 bits). 0 before the first block and
// after the end.
uint32_t RenderedPosition();
inline SongPosition RenderedSongPosition() {
    return UnpackSongPosition(RenderedPosition());
}
uint32_t RenderedLevels();

// Releases the module, as at the end of a song.
void UnloadOfflineModule();
