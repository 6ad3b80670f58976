// The show's random source is the C standard's portable generator, so the
// same numbers come out on every machine: these are that generator's first
// outputs from the seed an unseeded rand starts with.
#include "platform/random.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Random, GivesThePortableSequenceFromSeedOne) {
    SeedRandom(1);
    std::vector<int> first;
    for (int i = 0; i < 10; ++i)
        first.push_back(NextRandom());
    EXPECT_EQ(first,
              (std::vector<int>{16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086}));
}

TEST(Random, StaysInRangeAndStartsOverOnTheSameSeed) {
    SeedRandom(12345);
    std::vector<int> run;
    for (int i = 0; i < 100000; ++i) {
        const int r = NextRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, RandomMaximum);
        if (i < 50) run.push_back(r);
    }
    SeedRandom(12345);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(NextRandom(), run[i]) << i;
}
