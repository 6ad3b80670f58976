// Rendering a module to 16-bit stereo blocks as fast as the machine goes,
// with the offline entry of the player (the same MixBlock the output thread
// runs), and deciding where a rendering of "the song" ends.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t RenderBlockFrames = 1024;

// Without a length the render stops at the song's end (with its last row played
// out, unlike the player's one-time mode, which stops at that row's first
// tick), or when the song first
// comes back to a row it has already played (a song that loops through a
// jump), or at this many frames, whichever comes first.
constexpr uint64_t LongestSongFrames = 2ull * 3600 * 48000;

struct RenderLimits {
    uint64_t maximumFrames = 0;  // 0: the song, as above; else exactly this many frames
};

struct RenderState {
    uint64_t maximumFrames;
    bool wholeSong;
    uint64_t framesRendered;
    uint32_t blocksRendered;
    uint32_t lastOrder;
    uint32_t lastPosition;
    bool ended;
    // Where a one-time play of the song ends: the blocks produced before its
    // last row's first tick (0 when the song never ends on its own), and the
    // position of that last row. The render plays the last row out in full.
    uint32_t blocksBeforeLastRow;
    uint32_t lastRowPosition;
    // How often each (order, row) has been reached, counting each arrival
    // once however many blocks the row lasts.
    std::vector<uint8_t> visits;
};

// Loads the module for rendering. False when the loader rejects it.
bool StartRender(RenderState* state, const uint8_t* image, uint32_t size, RenderLimits limits);

// Renders the next block into block (RenderBlockFrames x 2 samples). Returns
// the frames to keep (fewer than a block only at the end of a set length), 0
// once the render is over.
uint32_t RenderWavBlock(RenderState* state, int16_t* block);

// Releases the module.
void StopRender(RenderState* state);
