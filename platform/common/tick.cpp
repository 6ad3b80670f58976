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

uint32_t ReadSystemTick() {
    // Each step is 15.625 ms; the product is rounded down like the old timer's count.
    return static_cast<uint32_t>(ReadStepsSinceOrigin() * 1000 / 64);
}

void WaitForSystemTickPast(uint32_t startTick) {
    while (!TickHasMovedPast(ReadSystemTick(), startTick)) {
        int64_t nextStep = ReadStepsSinceOrigin() + 1;
        std::this_thread::sleep_until(TickOrigin +
                                      std::chrono::nanoseconds(nextStep * StepNanoseconds));
    }
}

TickSource SystemTickSource = {ReadSystemTick, WaitForSystemTickPast};
const TickSource* CurrentTickSource = &SystemTickSource;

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
    CurrentTickSource = source ? source : &SystemTickSource;
}
