// The system's tick over the page's clock (performance.now), in steps of
// 1000/64 ms; common/tick.cpp hands it out.
// The page's main thread must not block: its pacing wait sleeps through
// Asyncify, which hands the browser back control (it presents the frame just
// drawn, plays audio, delivers input) until the next step is due.
#include "platform/common/backend.h"
#include "platform/sleep.h"
#include "platform/tick.h"

#include <emscripten.h>

#include <cmath>

namespace {

constexpr double StepMilliseconds = 1000.0 / 64.0;

const double TickOrigin = emscripten_get_now();

int64_t ReadStepsSinceOrigin() {
    double elapsed = emscripten_get_now() - TickOrigin;
    return elapsed > 0 ? static_cast<int64_t>(elapsed / StepMilliseconds) : 0;
}

} // namespace

uint32_t ReadSystemTick() {
    return static_cast<uint32_t>(ReadStepsSinceOrigin() * 1000 / 64);
}

void WaitForSystemTickPast(uint32_t startTick) {
    // The page's main thread yields at least once a frame, even after a frame
    // that took longer than a step: otherwise a slow renderer would keep the
    // browser from ever showing a frame, playing the sound the show follows
    // or taking input.
    bool yielded = false;
    while (!yielded || !TickHasMovedPast(ReadSystemTick(), startTick)) {
        yielded = true;
        double due = TickOrigin + (ReadStepsSinceOrigin() + 1) * StepMilliseconds;
        double left = due - emscripten_get_now();
        // Whole milliseconds, rounded up: a sleep ends no earlier than asked.
        unsigned wait = left > 0 && !TickHasMovedPast(ReadSystemTick(), startTick)
                            ? static_cast<unsigned>(std::ceil(left))
                            : 0;
        SystemSleepMilliseconds(wait);
    }
}
