/*
 * Drives one player through a render: StartRender loads the module, RenderWavBlock is called until
 * it returns 0, and StopRender destroys the player. RenderState carries the count of frames
 * between the calls, and its ended flag keeps a finished render finished.
 */
#include "tools/xmdeck/render.h"

XmdeckResult StartRender(RenderState* state, const uint8_t* image, uint32_t size,
                         RenderLimits limits) {
    state->wholeSong = limits.maximumFrames == 0;
    state->maximumFrames = state->wholeSong ? LongestSongFrames : limits.maximumFrames;
    state->framesRendered = 0;
    state->blocksRendered = 0;
    state->lastOrder = 0;
    state->songLength = 0;
    state->ended = false;
    state->player = XmdeckCreatePlayer();
    if (state->player == nullptr) return XmdeckErrorOutOfMemory;
    // A set length plays on as the player would, restarts included; the
    // whole song is played once, to where it ends.
    uint32_t flags =
        (limits.demoWay ? XmdeckDemoWay : 0) | (state->wholeSong ? XmdeckPlayToEnd : 0);
    XmdeckResult result = XmdeckLoadMemory(state->player, image, size, flags);
    XmdeckPosition position;
    // The position is asked for here only to learn the song's length; a failure of either call
    // destroys the player.
    if (result == XmdeckOk) result = XmdeckGetPosition(state->player, &position);
    if (result != XmdeckOk) {
        XmdeckDestroyPlayer(state->player);
        state->player = nullptr;
        return result;
    }
    state->songLength = position.songLength;
    return XmdeckOk;
}

uint32_t RenderWavBlock(RenderState* state, int16_t* block) {
    if (state->ended || state->framesRendered >= state->maximumFrames) return 0;
    uint64_t left = state->maximumFrames - state->framesRendered;
    // With 2500 frames set, the blocks come out as 1024, 1024 and 452.
    uint32_t frames = left < RenderBlockFrames ? static_cast<uint32_t>(left) : RenderBlockFrames;
    uint32_t written = 0;
    if (XmdeckRender(state->player, block, frames, &written) != XmdeckOk || written == 0) {
        state->ended = true; // the song has ended
        return 0;
    }
    // A short block is still returned to the caller; the flag makes the next call return 0 without
    // asking the player again.
    if (written < frames) state->ended = true;
    ++state->blocksRendered;
    XmdeckPosition position;
    if (XmdeckGetPosition(state->player, &position) == XmdeckOk) state->lastOrder = position.order;
    state->framesRendered += written;
    return written;
}

void StopRender(RenderState* state) {
    XmdeckDestroyPlayer(state->player);
    state->player = nullptr;
}
