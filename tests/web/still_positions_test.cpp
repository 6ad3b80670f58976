// The positions a deterministic run of the page keeps stills of: the same
// text and the same choice of frame as the recorder's --at.
#include "web/still_positions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(StillPositions, ParsesWhatTheRecorderTakes) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> positions; // empty: refused
    };
    const Case cases[] = {
        {"0:8", {{0, 8}}},
        {"0:8,1:16,26:63", {{0, 8}, {1, 16}, {26, 63}}},
        {"26:255", {{26, 255}}},
        {"07:032", {{7, 32}}},
        {"", {}},
        {"27:0", {}},  // past the last order
        {"0:256", {}}, // past any row
        {"0:8,", {}},  // a trailing comma
        {"0:8,,1:1", {}},
        {"0", {}},
        {":8", {}},
        {"-1:8", {}},
        {"0:+8", {}},
        {"0:8 ", {}},
        {"0:8,1:x", {}}, // one bad position spoils the list
        {"99999999999:1", {}},
    };
    for (const Case& c : cases) {
        std::vector<StillPosition> parsed = {{3, 3, false}};
        bool ok = ParseStillPositions(c.text, &parsed);
        EXPECT_EQ(ok, !c.positions.empty()) << '"' << c.text << '"';
        ASSERT_EQ(parsed.size(), 1 + (ok ? c.positions.size() : 0)) << '"' << c.text << '"';
        for (size_t i = 0; ok && i < c.positions.size(); ++i) {
            EXPECT_EQ(parsed[1 + i].order, c.positions[i].first) << c.text;
            EXPECT_EQ(parsed[1 + i].row, c.positions[i].second) << c.text;
            EXPECT_FALSE(parsed[1 + i].taken);
        }
    }
    std::vector<StillPosition> none;
    EXPECT_FALSE(ParseStillPositions(nullptr, &none));
    EXPECT_TRUE(none.empty());
}

TEST(StillPositions, TheFirstFrameAtTheRowOrAfterWithinTheOrder) {
    StillPosition still = {2, 32, false};
    struct Frame {
        int order, row;
        bool due;
    };
    const Frame frames[] = {
        {-1, -1, false}, // the console reads no position
        {1, 40, false},  // a later row of an earlier order
        {2, 31, false},  {2, 32, true}, {2, 33, true},
        {2, 63, true},   {3, 0, false}, // the order has passed
    };
    for (const Frame& f : frames)
        EXPECT_EQ(StillIsDue(still, f.order, f.row), f.due) << f.order << ":" << f.row;
    still.taken = true;
    EXPECT_FALSE(StillIsDue(still, 2, 40)) << "a still is taken once";
    EXPECT_EQ(StillName({2, 32, false}), "order02-row32");
    EXPECT_EQ(StillName({26, 5, false}), "order26-row05");
}
