#include "player/sequencer.h"

#include <cstring>

#include "player/effects.h"
#include "player/mixer.h"
#include "player/playback.h"

void SetTempo(SongState& song, uint32_t bpm) {
    // No BPM a module can hold gives fewer than one frame per tick (a header
    // BPM is 16-bit), so every tick moves the song on.
    uint32_t frames = bpm == 0 ? 120000 : 120000 / bpm;
    song.samplesPerTick = frames == 0 ? 1 : frames;
}

static const PatternSlot& CurrentPattern(const SongState& song) {
    return song.patterns[song.orderTable[song.order]];
}

// Moves to the requested order and row. A break or loop row at or beyond the
// row count of the pattern it lands in is played as that pattern's row 0, so
// a row is never read outside the pattern's cells.
static void TakeNextPosition(SongState& song) {
    int32_t nextOrder = song.nextOrder.load(std::memory_order_relaxed);
    int32_t nextRow = song.nextRow.load(std::memory_order_relaxed);
    if (nextOrder >= 0) song.order = nextOrder < song.songLength ? nextOrder : 0;
    if (nextRow >= 0) song.row = nextRow;
    song.nextOrder.store(-1, std::memory_order_relaxed);
    song.nextRow.store(-1, std::memory_order_relaxed);
    if (song.row >= CurrentPattern(song).rowCount) song.row = 0;
    song.jumpInRow = 0;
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
        if (PlayingOnce.load(std::memory_order_relaxed)) return false;
        song.nextOrder.store(song.restartPosition < song.songLength ? song.restartPosition : 0,
                             std::memory_order_relaxed);
        song.nextRow.store(0, std::memory_order_relaxed);
    }
    return true;
}

static void Publish(uint32_t levels, bool publishPosition) {
    PositionSlot& slot = PositionRing[MixIndex];
    if (publishPosition) {
        uint32_t position = (uint32_t(Song.order) << 16) | (uint32_t(Song.row) & 0xFFFF);
        slot.position.store(position, std::memory_order_relaxed);
    }
    slot.levels.store(levels, std::memory_order_relaxed);
    MixIndex = (MixIndex + 1) % OutputBlockCount;
}

bool BeginTick(SongState& song) {
    if (song.tick == 0) {
        TakeNextPosition(song);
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

bool MixBlock() {
    SongState& song = Song;
    std::memset(MixBuffer, 0, sizeof MixBuffer);
    if (Paused.load(std::memory_order_relaxed)) {
        uint32_t levels = ConvertBlock(MixBuffer, OutputBuffer[MixIndex],
                                       OutputVolume.load(std::memory_order_relaxed));
        Publish(levels, false);
        return true;
    }

    // The block is split only where a tick ends: between tick boundaries the
    // mixer runs over as many frames as the tick still has.
    uint32_t framesLeft = BlockFrames;
    while (framesLeft > 0) {
        if (song.samplesLeftInTick == 0 && !BeginTick(song)) {
            EndPlayback();
            return false;
        }
        uint32_t n = framesLeft < song.samplesLeftInTick ? framesLeft : song.samplesLeftInTick;
        MixVoices(song.voices, song.channelCount * 2, MixBuffer + 2 * (BlockFrames - framesLeft),
                  n);
        // Whole milliseconds per run: the fraction of each run is dropped.
        PlayTime.store(PlayTime.load(std::memory_order_relaxed) + n * 20 / 960,
                       std::memory_order_relaxed);
        song.samplesLeftInTick -= n;
        framesLeft -= n;
    }

    uint32_t levels = ConvertBlock(MixBuffer, OutputBuffer[MixIndex],
                                   OutputVolume.load(std::memory_order_relaxed));
    Publish(levels, true);
    return true;
}
