// The tick on Win32: GetTickCount, counted in steps of 1000/64 ms. Some
// systems' counters move in those steps by themselves; Wine's and many
// others' move every millisecond, which would let the frame loop draw far
// more than 64 frames a second, so the count is rounded down to the step the
// show is paced by.
#include "platform/common/backend.h"
#include "platform/tick.h"

#include <windows.h>

namespace {

DWORD TickOrigin = GetTickCount();
bool FineSleeps = false;

uint32_t StepsSinceOrigin() {
    // Milliseconds since the start, wrapping after 49 days like the counter.
    uint64_t elapsed = static_cast<uint32_t>(GetTickCount() - TickOrigin);
    return static_cast<uint32_t>(elapsed * 64 / 1000);
}

} // namespace

uint32_t ReadSystemTick() {
    // Each step is 15.625 ms; the product is rounded down to whole milliseconds.
    return static_cast<uint32_t>(uint64_t(StepsSinceOrigin()) * 1000 / 64);
}

void WaitForSystemTickPast(uint32_t startTick) {
    if (!FineSleeps) {
        // Sleeps to the millisecond rather than to the scheduler's quantum,
        // or a wait for the next step could oversleep the one after it.
        timeBeginPeriod(1);
        FineSleeps = true;
    }
    while (!TickHasMovedPast(ReadSystemTick(), startTick)) {
        uint64_t nextStep = uint64_t(StepsSinceOrigin()) + 1;
        uint64_t due = (nextStep * 1000 + 63) / 64;
        uint32_t now = static_cast<uint32_t>(GetTickCount() - TickOrigin);
        Sleep(due > now ? static_cast<DWORD>(due - now) : 0);
    }
}
