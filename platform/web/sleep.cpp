// The system's sleep (common/sleep.cpp dispatches to it). On the page's main
// thread a sleep is a pause of the program that gives the browser back
// control (Asyncify); blocking that thread would stop the page, its audio and
// its input. Workers sleep as threads do.
#include "platform/sleep.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <chrono>
#include <thread>

void SystemSleepMilliseconds(uint32_t milliseconds) {
    if (emscripten_is_main_browser_thread()) {
        emscripten_sleep(milliseconds);
        return;
    }
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
