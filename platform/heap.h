// Private heap: many zero-filled allocations that are never freed one by one,
// destroyed all at once. The module player keeps every record of a loaded
// module in one.
#pragma once

#include <cstddef>

struct PrivateHeap;

// A new empty heap. maximumBytes 0 lets it grow without limit; otherwise
// allocations that would take the heap past that many bytes fail. Returns
// null when the heap cannot be created.
PrivateHeap* CreatePrivateHeap(size_t maximumBytes);

// size bytes, zero-filled, aligned for any record; null when the memory
// cannot be had (the caller must check).
void* AllocateHeapMemory(PrivateHeap* heap, size_t size);

// Bytes handed out by the heap so far.
size_t HeapBytesAllocated(const PrivateHeap* heap);

// Frees the heap and everything allocated from it. A null heap is ignored.
void DestroyPrivateHeap(PrivateHeap* heap);
