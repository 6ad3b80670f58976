// Rendering a module to 16-bit stereo blocks as fast as the machine goes,
// through the library's interface (xmdeck.h), in one pass.
#pragma once

#include <cstdint>

#include "player/xmdeck.h"

constexpr uint32_t RenderBlockFrames = 1024;

// Without a length the render plays the song once and stops where it ends:
// after its last row has played out, or just before it comes back to a row it
// has already played (a song that loops through a jump); the player tells
// where. A song that never ends either way (it keeps going to new rows)
// stops at this many frames.
constexpr uint64_t LongestSongFrames = 2ull * 3600 * 48000;

struct RenderLimits {
    uint64_t maximumFrames = 0; // 0: the song, as above; else exactly this many frames
    bool demoWay = false;       // the demo's way of playing instead of the tracker's
};

struct RenderState {
    XmdeckPlayer* player;
    uint64_t maximumFrames;
    bool wholeSong;
    uint64_t framesRendered;
    uint32_t blocksRendered;
    uint32_t lastOrder;
    uint32_t songLength; // orders in the song
    bool ended;
};

// Loads the module for rendering. Returns XmdeckOk, or why the module (or
// memory for the player) could not be had; nothing is then loaded.
XmdeckResult StartRender(RenderState* state, const uint8_t* image, uint32_t size,
                         RenderLimits limits);

// Renders the next block into block (RenderBlockFrames x 2 samples). Returns
// the frames to keep (fewer than a block only at the song's end or at the end
// of a set length), 0 once the render is over.
uint32_t RenderWavBlock(RenderState* state, int16_t* block);

// Releases the module and the player.
void StopRender(RenderState* state);
