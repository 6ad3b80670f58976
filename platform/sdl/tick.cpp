// The system's tick over the C++ library's steady clock, counted in steps of
// 1000/64 ms from the program's start.
#include "platform/common/backend.h"
#include "platform/tick.h"

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// 1000/64 ms in nanoseconds: the step is an exact number of them.
constexpr int64_t StepNanoseconds = 15'625'000;

Clock::time_point TickOrigin = Clock::now();

int64_t ReadStepsSinceOrigin() {
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - TickOrigin);
    return elapsed.count() / StepNanoseconds;
}

} // namespace

uint32_t ReadSystemTick() {
    // Each step is 15.625 ms; the product is rounded down to whole milliseconds.
    return static_cast<uint32_t>(ReadStepsSinceOrigin() * 1000 / 64);
}

void WaitForSystemTickPast(uint32_t startTick) {
    while (!TickHasMovedPast(ReadSystemTick(), startTick)) {
        int64_t nextStep = ReadStepsSinceOrigin() + 1;
        std::this_thread::sleep_until(TickOrigin +
                                      std::chrono::nanoseconds(nextStep * StepNanoseconds));
    }
}
