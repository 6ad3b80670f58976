/*
 * Drives the player's offline renderer one block at a time and counts the frames kept against a
 * cap. StartRender has to succeed first; RenderWavBlock is then called until it returns 0, and
 * StopRender unloads the module. The module is loaded into the player rather than into
 * RenderState, which holds only the counters and the end flag.
 */
#include "tools/xmplay/render.h"

#include "player/interface.h"
#include "player/offline.h"
#include "player/playback.h"

bool StartRender(RenderState* state, const uint8_t* image, uint32_t size, RenderLimits limits) {
    state->wholeSong = limits.maximumFrames == 0;
    state->maximumFrames = state->wholeSong ? LongestSongFrames : limits.maximumFrames;
    state->framesRendered = 0;
    state->blocksRendered = 0;
    state->lastOrder = 0;
    state->songLength = 0;
    state->ended = false;
    // A set length plays on as the player would, restarts included; the
    // whole song is played once, to where it ends.
    uint32_t flags = SourceMemory | limits.playerFlags | (state->wholeSong ? PlayToSongEnd : 0);
    if (!LoadOfflineModule(image, size, flags)) return false;
    state->songLength = DefaultPlayer.song.songLength;
    return true;
}

uint32_t RenderWavBlock(RenderState* state, int16_t* block) {
    if (state->ended || state->framesRendered >= state->maximumFrames) return 0;
    if (!RenderNextBlock(block)) {
        state->ended = true; // the song has ended
        return 0;
    }
    ++state->blocksRendered;
    state->lastOrder = RenderedSongPosition().order;
    // The player has already rendered the block in full; only the returned count is cut. With a
    // cap of 1500 and blocks of 1024 frames, the second call returns 476.
    uint64_t left = state->maximumFrames - state->framesRendered;
    uint32_t frames = RenderedFrames();
    if (left < frames) frames = static_cast<uint32_t>(left);
    state->framesRendered += frames;
    return frames;
}

void StopRender(RenderState*) {
    UnloadOfflineModule();
}
