// Private heaps on Win32: HeapCreate, HeapAlloc with zero-filling, and
// HeapDestroy, which gives back everything at once. The record that tracks
// the heap lives in the heap itself, so destroying it needs no other free.
#include "platform/heap.h"

#include <windows.h>

#include <cstdint>

namespace {

// Aligned for any record, on both word sizes: the system heap gives 8 bytes
// on 32-bit Windows and 16 on 64-bit.
constexpr size_t Alignment = 16;

} // namespace

struct PrivateHeap {
    HANDLE handle;
    size_t maximumBytes;   // 0: no limit
    size_t allocatedBytes; // handed out to callers, rounded to the alignment
};

PrivateHeap* CreatePrivateHeap(size_t maximumBytes) {
    // Growable (no maximum of the system's own: a fixed-size Win32 heap
    // refuses single blocks above half a megabyte); the limit is kept here.
    HANDLE handle = HeapCreate(0, 0, 0);
    if (!handle) return nullptr;
    auto* heap =
        static_cast<PrivateHeap*>(HeapAlloc(handle, HEAP_ZERO_MEMORY, sizeof(PrivateHeap)));
    if (!heap) {
        HeapDestroy(handle);
        return nullptr;
    }
    heap->handle = handle;
    heap->maximumBytes = maximumBytes;
    return heap;
}

void* AllocateHeapMemory(PrivateHeap* heap, size_t size) {
    if (!heap) return nullptr;
    if (size == 0) size = 1;
    if (size > SIZE_MAX - 2 * Alignment) return nullptr;
    size_t rounded = (size + Alignment - 1) & ~(Alignment - 1);
    if (heap->maximumBytes && rounded > heap->maximumBytes - heap->allocatedBytes) return nullptr;
    // Room to move a block that the system aligned to 8 bytes only (the
    // system heap's guarantee on 32-bit Windows; 16 on 64-bit).
    constexpr size_t slack = sizeof(void*) >= Alignment / 2 ? 0 : Alignment - 8;
    auto* block = static_cast<uint8_t*>(HeapAlloc(heap->handle, HEAP_ZERO_MEMORY, rounded + slack));
    if (!block) return nullptr;
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    address = (address + Alignment - 1) & ~uintptr_t(Alignment - 1);
    heap->allocatedBytes += rounded;
    return reinterpret_cast<void*>(address);
}

size_t HeapBytesAllocated(const PrivateHeap* heap) {
    return heap ? heap->allocatedBytes : 0;
}

void DestroyPrivateHeap(PrivateHeap* heap) {
    if (heap) HeapDestroy(heap->handle);
}
