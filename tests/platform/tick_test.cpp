#include "platform/tick.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

TEST(Tick, MovedPastFollowsWrappingArithmetic) {
    struct Case {
        uint32_t now, start;
        bool passed;
        const char* why;
    };
    const Case cases[] = {
        {100, 100, false, "same tick"},
        {115, 100, true, "one step later"},
        {101, 100, true, "start + 1 is enough"},
        {99, 100, true, "counter wrapped since the start"},
        {0, 0xFFFFFFFFu, true, "start + 1 wraps to 0: passed at once"},
        {0xFFFFFFFFu, 0xFFFFFFFFu, true, "a start of 2^32 - 1 is passed even unmoved"},
        {0xFFFFFFF0u, 0xFFFFFFE0u, true, "late in the range"},
        {0xFFFFFFE0u, 0xFFFFFFE0u, false, "late in the range, unmoved"},
        {5, 0xFFFFFFF0u, true, "wrapped while waiting: no 49-day wait"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TickHasMovedPast(c.now, c.start), c.passed) << c.why;
}

// The counter moves in whole steps of 1000/64 ms: every value it shows is
// floor(n * 1000 / 64) for some n, and consecutive values differ by 15 or 16.
TEST(Tick, AdvancesInStepsOfASixtyFourthSecond) {
    std::set<uint32_t> seen;
    uint32_t start = ReadTickCount();
    uint32_t previous = start;
    for (int waits = 0; waits < 6; ++waits) {
        WaitForTickPast(previous);
        uint32_t now = ReadTickCount();
        ASSERT_TRUE(TickHasMovedPast(now, previous));
        seen.insert(now);
        previous = now;
    }
    for (uint32_t value : seen) {
        uint64_t step = (uint64_t(value) * 64 + 63) / 1000; // the n whose tick is value, if any
        EXPECT_EQ(step * 1000 / 64, value) << value << " is not on a step";
    }
    // Waiting for each change in turn never skips a step, so the values are
    // 15 or 16 ms apart.
    uint32_t last = *seen.begin();
    for (uint32_t value : seen) {
        if (value == last) continue;
        EXPECT_TRUE(value - last == 15 || value - last == 16) << last << " -> " << value;
        last = value;
    }
}

uint32_t FakeNow = 0;
int FakeWaits = 0;
uint32_t FakeRead() {
    return FakeNow;
}
void FakeWait(uint32_t start) {
    ++FakeWaits;
    FakeNow = start + 40;
}

TEST(Tick, AReplacedSourceDrivesReadAndWaitUntilRestored) {
    static const TickSource fake = {FakeRead, FakeWait};
    FakeNow = 1000;
    SetTickSource(&fake);
    EXPECT_EQ(ReadTickCount(), 1000u);
    WaitForTickPast(1000);
    EXPECT_EQ(FakeWaits, 1);
    EXPECT_EQ(ReadTickCount(), 1040u);
    SetTickSource(nullptr);
    uint32_t start = ReadTickCount();
    WaitForTickPast(start);
    EXPECT_EQ(FakeWaits, 1);
    EXPECT_TRUE(TickHasMovedPast(ReadTickCount(), start));
}

} // namespace
