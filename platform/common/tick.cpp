// The tick's dispatch: the system's tick of the backend (common/backend.h)
// unless a test or a recorder has put a clock of its own in its place.
#include "platform/tick.h"

#include "platform/common/backend.h"

namespace {

const TickSource SystemTickSource = {ReadSystemTick, WaitForSystemTickPast};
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
