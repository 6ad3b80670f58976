#include "player/tempo.h"

void SetTempo(SongState& song, uint32_t bpm) {
    // No BPM a module can hold gives fewer than one frame per tick (a header
    // BPM is 16-bit), so every tick moves the song on.
    uint32_t frames = bpm == 0 ? 120000 : 120000 / bpm;
    song.samplesPerTick = frames == 0 ? 1 : frames;
}
