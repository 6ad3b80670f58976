#include "player/sequencer.h"

#include <cstring>

#include "player/effects.h"
#include "player/mixer.h"
#include "player/playback.h"

static const PatternSlot& CurrentPattern(const SongState& song) {
    return song.patterns[song.orderTable[song.order]];
}

static size_t RowBit(int32_t order, int32_t row) {
    return size_t(order & 255) << 8 | size_t(row & 255);
}

// Moves to the requested order and row. A break or loop row at or beyond the
// row count of the pattern it lands in is played as that pattern's row 0, so
// a row is never read outside the pattern's cells. Returns false when a song
// played to its end has come back to a row it has already played: a pattern
// loop replays its rows on purpose, so the rows it goes back over count as
// new again, but a jump or a break back is where the song starts over.
static bool TakeNextPosition(SongState& song) {
    int32_t fromOrder = song.order, fromRow = song.row;
    int32_t nextOrder = song.nextOrder.load(std::memory_order_relaxed);
    int32_t nextRow = song.nextRow.load(std::memory_order_relaxed);
    if (nextOrder >= 0) song.order = nextOrder < song.songLength ? nextOrder : 0;
    if (nextRow >= 0) song.row = nextRow;
    song.nextOrder.store(-1, std::memory_order_relaxed);
    song.nextRow.store(-1, std::memory_order_relaxed);
    if (song.row >= CurrentPattern(song).rowCount) song.row = 0;
    song.jumpInRow = 0;
    // A loop's row with a break's order in the same row is a jump elsewhere.
    bool loopJump = song.patternLoopJump != 0 && song.order == fromOrder;
    song.patternLoopJump = 0;
    if (!song.playToEnd) return true;
    if (loopJump)
        for (int32_t r = song.row; r <= fromRow; ++r)
            song.rowsPlayed.reset(RowBit(song.order, r));
    // Only a pattern without data has rows past 255 (its header may give
    // any count), and the song reaches them only by stepping on from the row
    // before: none of them is ever a coming back, so they are not kept.
    if (song.row > 255) return true;
    if (song.rowsPlayed.test(RowBit(song.order, song.row))) return false;
    song.rowsPlayed.set(RowBit(song.order, song.row));
    return true;
}

// Where the song goes after the row just read, when no effect asked; false at
// the end of a PlayOnce song.
static bool AdvanceByDefault(SongState& song) {
    if (song.nextRow.load(std::memory_order_relaxed) != -1) return true;
    if (song.row + 1 < CurrentPattern(song).rowCount) {
        song.nextRow.store(song.row + 1, std::memory_order_relaxed);
    } else if (song.order + 1 < song.songLength) {
        song.nextOrder.store(song.order + 1, std::memory_order_relaxed);
        song.nextRow.store(0, std::memory_order_relaxed);
    } else {
        if (song.playOnce) return false;
        // Played to its end, the song ends at the next row tick, once this
        // last row has played out.
        if (song.playToEnd) song.lastRowReached = 1;
        song.nextOrder.store(song.restartPosition < song.songLength ? song.restartPosition : 0,
                             std::memory_order_relaxed);
        song.nextRow.store(0, std::memory_order_relaxed);
    }
    return true;
}

static void Publish(Player& player, uint32_t levels, bool publishPosition) {
    PositionSlot& slot = player.positionRing[player.mixIndex];
    if (publishPosition) {
        const SongState& song = player.song;
        uint32_t position = (uint32_t(song.order) << 16) | (uint32_t(song.row) & 0xFFFF);
        slot.position.store(position, std::memory_order_relaxed);
    }
    slot.levels.store(levels, std::memory_order_relaxed);
    player.mixIndex = (player.mixIndex + 1) % OutputBlockCount;
}

bool BeginTick(SongState& song) {
    if (song.tick == 0) {
        if (song.lastRowReached || !TakeNextPosition(song)) {
            song.songEnded = 1;
            return false;
        }
        RowTick(song);
        if (!AdvanceByDefault(song)) return false;
    } else {
        EffectTick(song);
    }
    // The tick lasts as long as the tempo is after its own effects.
    song.samplesLeftInTick = song.samplesPerTick;
    song.tick += 1;
    // A huge speed or delay only makes a long row; the sum is taken wide so
    // that it cannot overflow.
    if (int64_t(song.tick) >= int64_t(song.speed) + song.patternDelay) {
        song.tick = 0;
        song.patternDelay = 0;
    }
    return true;
}

bool MixBlock(Player& player) {
    SongState& song = player.song;
    int32_t* mixBuffer = player.mixBuffer;
    // A song played to its end that ended with the block before.
    if (song.songEnded) {
        EndPlayback(player);
        return false;
    }
    std::memset(mixBuffer, 0, sizeof player.mixBuffer);
    if (player.paused.load(std::memory_order_relaxed)) {
        player.mixedFrames = BlockFrames;
        uint32_t levels = ConvertBlock(mixBuffer, player.outputBuffer[player.mixIndex],
                                       player.outputVolume.load(std::memory_order_relaxed));
        Publish(player, levels, false);
        return true;
    }

    // The block is split only where a tick ends: between tick boundaries the
    // mixer runs over as many frames as the tick still has.
    uint32_t framesLeft = BlockFrames;
    while (framesLeft > 0) {
        if (song.samplesLeftInTick == 0 && !BeginTick(song)) {
            // A song played to its end keeps the part of the block it filled;
            // the rest stays silent.
            if (song.songEnded && framesLeft < BlockFrames) break;
            EndPlayback(player);
            return false;
        }
        uint32_t n = framesLeft < song.samplesLeftInTick ? framesLeft : song.samplesLeftInTick;
        MixVoices(song.voices, song.channelCount * 2, mixBuffer + 2 * (BlockFrames - framesLeft),
                  n);
        // Whole milliseconds per run: the fraction of each run is dropped.
        player.playTime.store(player.playTime.load(std::memory_order_relaxed) + n * 20 / 960,
                              std::memory_order_relaxed);
        song.samplesLeftInTick -= n;
        framesLeft -= n;
    }

    player.mixedFrames = BlockFrames - framesLeft;
    uint32_t levels = ConvertBlock(mixBuffer, player.outputBuffer[player.mixIndex],
                                   player.outputVolume.load(std::memory_order_relaxed));
    Publish(player, levels, true);
    return true;
}
