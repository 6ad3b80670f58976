/*
 * Checks a table that averages frame times by order: its rows come out sorted by order number, and
 * writing it to a file gives the same text as formatting it, or returns false on failure.
 */
#include "app/frame_times.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(FrameTimeTable, MeansEachOrderApartInRisingOrder) {
    FrameTimeTable table;
    EXPECT_EQ(table.Format(), "order,frames,work_ms,frame_ms\n") << "nothing added: the header";
    // Added out of order, the console (-1) among them.
    table.Add(8, 10.0, 15.0);
    table.Add(-1, 2.0, 15.5);
    table.Add(8, 20.0, 25.0);
    table.Add(2, 1.25, 15.625);
    // Order 8 now has three frames: work is (10 + 20 + 3) / 3 = 11 and frame time (15 + 25 + 17) /
    // 3 = 19.
    table.Add(8, 3.0, 17.0);
    EXPECT_EQ(table.Format(), "order,frames,work_ms,frame_ms\n"
                              "-1,1,2.000,15.500\n"
                              "2,1,1.250,15.625\n"
                              "8,3,11.000,19.000\n");
}

TEST(FrameTimeTable, WritesTheTableAndSaysWhenItCannot) {
    FrameTimeTable table;
    table.Add(12, 4.0, 16.0);
    const std::string path = ::testing::TempDir() + "frame_times_table.csv";
    ASSERT_TRUE(table.WriteTo(path.c_str()));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char text[128] = {};
    size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(text, got), table.Format());
    std::remove(path.c_str());

    const std::string missing = ::testing::TempDir() + "no-such-folder/frame_times.csv";
    EXPECT_FALSE(table.WriteTo(missing.c_str()));
}
