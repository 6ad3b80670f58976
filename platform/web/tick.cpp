// The tick over the page's clock (performance.now), in steps of 1000/64 ms.
// The page's main thread must not block: its pacing wait sleeps through
// Asyncify, which hands the browser back control (it presents the frame just
// drawn, plays audio, delivers input) until the next step is due.
#include "platform/tick.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr double StepMilliseconds = 1000.0 / 64.0;

const double TickOrigin = emscripten_get_now();

int64_t ReadStepsSinceOrigin() {
    double elapsed = emscripten_get_now() - TickOrigin;
    return elapsed > 0 ? static_cast<int64_t>(elapsed / StepMilliseconds) : 0;
}

uint32_t ReadPageTick() {
    return static_cast<uint32_t>(ReadStepsSinceOrigin() * 1000 / 64);
}

void WaitForPageTickPast(uint32_t startTick) {
    // The page's main thread yields at least once a frame, even after a frame
    // that took longer than a step: otherwise a slow renderer would keep the
    // browser from ever showing a frame, playing the sound the show follows
    // or taking input.
    bool yielded = false;
    while (!yielded || !TickHasMovedPast(ReadPageTick(), startTick)) {
        yielded = true;
        double due = TickOrigin + (ReadStepsSinceOrigin() + 1) * StepMilliseconds;
        double left = due - emscripten_get_now();
        // Whole milliseconds, rounded up: a sleep ends no earlier than asked.
        unsigned wait = left > 0 && !TickHasMovedPast(ReadPageTick(), startTick)
                            ? static_cast<unsigned>(std::ceil(left))
                            : 0;
        if (emscripten_is_main_browser_thread())
            emscripten_sleep(wait);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
}

TickSource PageTickSource = {ReadPageTick, WaitForPageTickPast};
const TickSource* CurrentTickSource = &PageTickSource;

} // namespace

uint32_t ReadTickCount() {
    return CurrentTickSource->read();
}

bool TickHasMovedPast(uint32_t nowTick, uint32_t startTick) {
    return nowTick >= static_cast<uint32_t>(startTick + 1) || nowTick < startTick;
}

void WaitForTickPast(uint32_t startTick) {
    CurrentTickSource->waitPast(startTick);
}

void SetTickSource(const TickSource* source) {
    CurrentTickSource = source ? source : &PageTickSource;
}
