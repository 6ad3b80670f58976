#include "platform/sleep.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Read by every thread that sleeps, written by whoever replaces it.
std::atomic<SleepRoutine> CurrentSleep{SystemSleepMilliseconds};

} // namespace

void SystemSleepMilliseconds(uint32_t milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SleepMilliseconds(uint32_t milliseconds) {
    CurrentSleep.load(std::memory_order_acquire)(milliseconds);
}

void SetSleepRoutine(SleepRoutine routine) {
    CurrentSleep.store(routine ? routine : SystemSleepMilliseconds, std::memory_order_release);
}
