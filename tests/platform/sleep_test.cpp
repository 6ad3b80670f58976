/*
 * Swaps the process-wide sleep routine for a recorder to see which requests reach it, then times
 * real sleeps against the steady clock. Both tests put the system routine back with a null pointer
 * before they check anything, so a failed check cannot leave the recorder installed.
 */
#include "platform/sleep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

std::vector<uint32_t> Asked;
void RecordSleep(uint32_t milliseconds) {
    Asked.push_back(milliseconds);
}

double SecondsToSleep(uint32_t milliseconds) {
    auto start = std::chrono::steady_clock::now();
    SleepMilliseconds(milliseconds);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Sleep, AReplacedRoutineTakesEverySleepOfEveryThreadUntilRestored) {
    Asked.clear();
    SetSleepRoutine(RecordSleep);
    SleepMilliseconds(5);
    std::thread other([] { SleepMilliseconds(7); });
    // Joining before the next sleep fixes the order of the entries and keeps two threads from
    // pushing into the unguarded vector at once.
    other.join();
    SleepMilliseconds(0);
    SetSleepRoutine(nullptr);
    EXPECT_EQ(Asked, (std::vector<uint32_t>{5, 7, 0}));

    // Restored: the system sleeps for at least what was asked, and the
    // replacement hears of it no more.
    EXPECT_GE(SecondsToSleep(30), 0.030);
    EXPECT_EQ(Asked.size(), 3u);
}

TEST(Sleep, TheSystemSleepStaysAtHandWhileReplaced) {
    SetSleepRoutine(RecordSleep);
    auto start = std::chrono::steady_clock::now();
    SystemSleepMilliseconds(30);
    double slept = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    SetSleepRoutine(nullptr);
    EXPECT_GE(slept, 0.030);
}

} // namespace
