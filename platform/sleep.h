#pragma once
#include <cstdint>

// Suspends the calling thread for at least `milliseconds` (0 yields).
void SleepMilliseconds(uint32_t milliseconds);
