// The system's sleep over the C++ library, for the backends whose system has
// no sleep of its own to make.
#include "platform/sleep.h"

#include <chrono>
#include <thread>

void SystemSleepMilliseconds(uint32_t milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
