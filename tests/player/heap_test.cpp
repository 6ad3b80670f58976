// The private heap the player keeps every module record in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/heap.h"

namespace {

TEST(PrivateHeap, HandsOutZeroedAlignedMemoryThatDoesNotOverlap) {
    PrivateHeap* heap = CreatePrivateHeap(0);
    ASSERT_NE(nullptr, heap);
    // Small ones from shared blocks, large ones (a long sample) on their own,
    // mixed so that the shared block keeps serving after a large one.
    const size_t sizes[] = {1, 5, 336, 4096, 300000, 7, 3 << 20, 64, 1 << 20, 13, 200000, 1};
    std::vector<std::pair<uint8_t*, size_t>> blocks;
    for (int round = 0; round < 40; round++) {
        for (size_t size : sizes) {
            auto* p = static_cast<uint8_t*>(AllocateHeapMemory(heap, size));
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
            for (size_t i = 0; i < size; i += 997)
                ASSERT_EQ(0, p[i]);
            ASSERT_EQ(0, p[size - 1]);
            std::memset(p, 0xFF, size); // would show up in a later block if they overlapped
            blocks.push_back({p, size});
        }
    }
    for (auto [p, size] : blocks) {
        ASSERT_EQ(0xFF, p[0]);
        ASSERT_EQ(0xFF, p[size - 1]);
    }
    EXPECT_GE(HeapBytesAllocated(heap), 40u * (3 << 20));
    DestroyPrivateHeap(heap);
    DestroyPrivateHeap(nullptr);
}

TEST(PrivateHeap, AllocationsFailPastTheMaximum) {
    PrivateHeap* heap = CreatePrivateHeap(100000);
    ASSERT_NE(nullptr, heap);
    EXPECT_NE(nullptr, AllocateHeapMemory(heap, 60000));
    EXPECT_NE(nullptr, AllocateHeapMemory(heap, 30000));
    EXPECT_EQ(nullptr, AllocateHeapMemory(heap, 20000));
    EXPECT_NE(nullptr, AllocateHeapMemory(heap, 1000)); // what is left still serves
    EXPECT_EQ(nullptr, AllocateHeapMemory(heap, SIZE_MAX));
    EXPECT_EQ(nullptr, AllocateHeapMemory(heap, SIZE_MAX - 8));
    DestroyPrivateHeap(heap);

    PrivateHeap* unbounded = CreatePrivateHeap(0);
    EXPECT_EQ(nullptr, AllocateHeapMemory(unbounded, SIZE_MAX - 8));
    EXPECT_EQ(nullptr, AllocateHeapMemory(nullptr, 16));
    DestroyPrivateHeap(unbounded);
}

} // namespace
