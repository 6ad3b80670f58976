#include "app/song_position.h"

#include <cstdint>

#include "player/interface.h"

void (*SongPositionWatcher)(int songOrder, int songRow) = nullptr;
uint32_t (*SongPositionSource)() = nullptr;

void ReadSongPosition(int* songOrder, int* songRow) {
    // A single load: the player's output thread may publish the next block's
    // position at any time, and reading it once keeps order and row together.
    uint32_t position = SongPositionSource ? SongPositionSource() : GetMusicPosition();
    *songRow = static_cast<int>(position & 0xFFFF);
    *songOrder = static_cast<int>((position >> 16) & 0xFFFF);
    if (SongPositionWatcher) SongPositionWatcher(*songOrder, *songRow);
}
