// The sleep's dispatch: the system's sleep of the backend unless a recorder
// or a test has put a routine of its own in its place.
#include "platform/sleep.h"

#include <atomic>

namespace {

// Read by every thread that sleeps, written by whoever replaces it.
std::atomic<SleepRoutine> CurrentSleep{SystemSleepMilliseconds};

} // namespace

void SleepMilliseconds(uint32_t milliseconds) {
    CurrentSleep.load(std::memory_order_acquire)(milliseconds);
}

void SetSleepRoutine(SleepRoutine routine) {
    CurrentSleep.store(routine ? routine : SystemSleepMilliseconds, std::memory_order_release);
}
