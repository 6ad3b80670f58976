#include "tools/xmplay/render.h"

#include "player/interface.h"
#include "player/offline.h"
#include "player/playback.h"

namespace {

// A pattern loop (E6) replays rows of the same order on purpose, up to 15
// times, possibly nested over several channels; only far more than that
// means the song is stuck in an endless loop within one order.
constexpr uint8_t SameOrderVisitLimit = 64;

// Whether the position reached at the end of the block just rendered means
// the song has come round to where it has already been.
bool CameBack(RenderState* state, uint32_t position) {
    if (position == state->lastPosition && state->blocksRendered > 1) return false;  // the same row goes on
    uint32_t order = (position >> 16) & 0xFF;
    uint32_t row = position & 0xFF;
    uint8_t& visits = state->visits[order * 256 + row];
    bool sameOrder = order == ((state->lastPosition >> 16) & 0xFF) && state->blocksRendered > 1;
    state->lastPosition = position;
    if (visits == 0) {
        visits = 1;
        return false;
    }
    // Coming back from another order (a jump back, the song's restart) is
    // the end; within one order it is a pattern loop until it goes on too long.
    if (!sameOrder) return true;
    if (visits >= SameOrderVisitLimit) return true;
    ++visits;
    return false;
}

// A first, one-time pass over the song finds out whether and where it ends
// of itself: how many blocks come before the player stops at the last row's
// first tick. A song that comes back before that never ends of itself.
void FindSongEnd(RenderState* state, const uint8_t* image, uint32_t size) {
    state->blocksBeforeLastRow = 0;
    if (!LoadOfflineModule(image, size, SourceMemory | PlayOnce)) return;
    int16_t block[RenderBlockFrames * 2];
    uint64_t frames = 0;
    uint32_t blocks = 0;
    bool cameBack = false;
    while (frames < state->maximumFrames) {
        if (!RenderNextBlock(block)) {
            state->blocksBeforeLastRow = blocks;
            break;
        }
        ++blocks;
        ++state->blocksRendered;
        frames += RenderBlockFrames;
        if (CameBack(state, RenderedPosition())) {
            cameBack = true;
            break;
        }
    }
    if (cameBack) state->blocksBeforeLastRow = 0;
    UnloadOfflineModule();
}

void ResetRender(RenderState* state) {
    state->framesRendered = 0;
    state->blocksRendered = 0;
    state->lastOrder = 0;
    state->lastPosition = 0;
    state->ended = false;
    state->visits.assign(256 * 256, 0);
}

}  // namespace

bool StartRender(RenderState* state, const uint8_t* image, uint32_t size, RenderLimits limits) {
    state->wholeSong = limits.maximumFrames == 0;
    state->maximumFrames = state->wholeSong ? LongestSongFrames : limits.maximumFrames;
    state->blocksBeforeLastRow = 0;
    state->lastRowPosition = 0;
    ResetRender(state);
    if (state->wholeSong) {
        FindSongEnd(state, image, size);
        ResetRender(state);
    }
    // The render itself never stops at the song's end: a set length plays on
    // as the player would, restarts included, and the whole song plays its
    // last row out before it stops.
    if (!LoadOfflineModule(image, size, SourceMemory)) return false;
    if (state->blocksBeforeLastRow) {
        // The player stops at the row tick that finds no further order: the
        // last row of the last order's pattern.
        uint32_t lastOrder = Song.songLength - 1u;
        uint32_t rows = Song.patterns[Song.orderTable[lastOrder]].rowCount;
        state->lastRowPosition = lastOrder << 16 | (rows ? rows - 1u : 0u);
    }
    return true;
}

uint32_t RenderWavBlock(RenderState* state, int16_t* block) {
    if (state->ended || state->framesRendered >= state->maximumFrames) return 0;
    if (!RenderNextBlock(block)) {
        state->ended = true;  // a one-time song reached its end
        return 0;
    }
    ++state->blocksRendered;
    uint32_t position = RenderedPosition();
    state->lastOrder = position >> 16;
    uint64_t left = state->maximumFrames - state->framesRendered;
    uint32_t frames = left < RenderBlockFrames ? static_cast<uint32_t>(left) : RenderBlockFrames;
    state->framesRendered += frames;
    if (!state->wholeSong) return frames;
    if (state->blocksBeforeLastRow) {
        // Past the point where a one-time play stops, the last row plays
        // out; the block in which the song has moved on is the last one kept.
        if (state->blocksRendered > state->blocksBeforeLastRow && position != state->lastRowPosition)
            state->ended = true;
        return frames;
    }
    // The block in which the song comes back is still kept: it ends the last
    // row that was new, and holds no more than a block of the repeat.
    if (CameBack(state, position)) state->ended = true;
    return frames;
}

void StopRender(RenderState*) { UnloadOfflineModule(); }
