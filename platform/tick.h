#pragma once
// The millisecond counter the frame loop paces itself by.
//
// The counter advances in steps of 1000/64 ms, so a loop that waits for the
// tick to move draws at most 64 frames a second on any machine. The source can be replaced (a
// recorder or a test drives a virtual clock), which is why everything goes through the routines
// below.
#include <cstdint>

// Milliseconds since the counter started, in steps of 15.625 ms, wrapping at 2^32.
uint32_t ReadTickCount();

// True once `nowTick` counts as later than `startTick`: at least startTick + 1
// in wrapping 32-bit arithmetic (so a start of 2^32 - 1 is passed at once), or
// below the start because the counter wrapped in between. Without the second
// case a wait that straddles the wrap would last another 49 days.
bool TickHasMovedPast(uint32_t nowTick, uint32_t startTick);

// Blocks until TickHasMovedPast(ReadTickCount(), startTick). Sleeps up to the
// next step of the counter rather than spinning a core.
void WaitForTickPast(uint32_t startTick);

// A clock of someone else's: both routines must be given. Passing nullptr
// brings back the system clock.
struct TickSource {
    uint32_t (*read)();
    void (*waitPast)(uint32_t startTick);
};
void SetTickSource(const TickSource* source);
