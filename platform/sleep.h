#pragma once
#include <cstdint>

// Suspends the calling thread for at least `milliseconds` (0 yields).
void SleepMilliseconds(uint32_t milliseconds);

// A sleep of someone else's: a recorder on a virtual clock lets the threads it
// drives run on at once instead of waiting out real time. Passing nullptr
// brings back the system's sleep. Safe to call while other threads sleep.
using SleepRoutine = void (*)(uint32_t milliseconds);
void SetSleepRoutine(SleepRoutine routine);

// The system's sleep, whatever routine is set: for a replacement that falls
// back to it.
void SystemSleepMilliseconds(uint32_t milliseconds);
