#include "platform/sleep.h"

#include <windows.h>

#include <atomic>

namespace {

// Read by every thread that sleeps, written by whoever replaces it.
std::atomic<SleepRoutine> CurrentSleep{SystemSleepMilliseconds};

} // namespace

// Sleep(0) gives the rest of the time slice to another ready thread.
void SystemSleepMilliseconds(uint32_t milliseconds) {
    Sleep(milliseconds);
}

void SleepMilliseconds(uint32_t milliseconds) {
    CurrentSleep.load(std::memory_order_acquire)(milliseconds);
}

void SetSleepRoutine(SleepRoutine routine) {
    CurrentSleep.store(routine ? routine : SystemSleepMilliseconds, std::memory_order_release);
}
