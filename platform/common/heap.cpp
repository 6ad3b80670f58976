// Private heap as an arena of large zero-filled blocks. Small allocations are
// carved from the current block; one that would use a large part of a block
// gets a block of its own, so little is wasted at a block's end.
#include "platform/heap.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t ArenaBlockBytes = size_t(1) << 20;
constexpr size_t Alignment = 16;

struct HeapBlock {
    HeapBlock* next;
    size_t size; // usable bytes after the header
    size_t used;
};

constexpr size_t BlockHeader = (sizeof(HeapBlock) + Alignment - 1) & ~(Alignment - 1);

} // namespace

struct PrivateHeap {
    HeapBlock* blocks; // newest first; the newest is the one small allocations use
    size_t maximumBytes;
    size_t reservedBytes;  // block memory taken from the system
    size_t allocatedBytes; // handed out to callers
};

PrivateHeap* CreatePrivateHeap(size_t maximumBytes) {
    auto* heap = static_cast<PrivateHeap*>(std::calloc(1, sizeof(PrivateHeap)));
    if (heap) heap->maximumBytes = maximumBytes;
    return heap;
}

static HeapBlock* AddBlock(PrivateHeap* heap, size_t usable) {
    if (usable > SIZE_MAX - BlockHeader) return nullptr;
    size_t total = BlockHeader + usable;
    if (heap->maximumBytes &&
        (total > heap->maximumBytes || heap->reservedBytes > heap->maximumBytes - total))
        return nullptr;
    // calloc of a large block comes as fresh zero pages, so zero-filling costs
    // nothing for memory that is never touched.
    auto* block = static_cast<HeapBlock*>(std::calloc(1, total));
    if (!block) return nullptr;
    block->size = usable;
    block->used = 0;
    heap->reservedBytes += total;
    return block;
}

void* AllocateHeapMemory(PrivateHeap* heap, size_t size) {
    if (!heap) return nullptr;
    if (size == 0) size = 1;
    if (size > SIZE_MAX - Alignment) return nullptr;
    size_t rounded = (size + Alignment - 1) & ~(Alignment - 1);

    HeapBlock* current = heap->blocks;
    if (current && current->size - current->used >= rounded) {
        void* p = reinterpret_cast<uint8_t*>(current) + BlockHeader + current->used;
        current->used += rounded;
        heap->allocatedBytes += rounded;
        return p;
    }

    if (rounded > ArenaBlockBytes / 4) {
        // A block of its own, linked behind the current one so that the current
        // block keeps serving small allocations.
        HeapBlock* block = AddBlock(heap, rounded);
        if (!block) return nullptr;
        block->used = rounded;
        if (current) {
            block->next = current->next;
            current->next = block;
        } else {
            heap->blocks = block;
        }
        heap->allocatedBytes += rounded;
        return reinterpret_cast<uint8_t*>(block) + BlockHeader;
    }

    // A heap with a maximum takes a smaller last block rather than fail while
    // room is left.
    size_t blockBytes = ArenaBlockBytes;
    if (heap->maximumBytes) {
        size_t room = heap->maximumBytes > heap->reservedBytes + BlockHeader
                          ? heap->maximumBytes - heap->reservedBytes - BlockHeader
                          : 0;
        if (room < blockBytes) blockBytes = room < rounded ? rounded : room;
    }
    HeapBlock* block = AddBlock(heap, blockBytes);
    if (!block) return nullptr;
    block->next = heap->blocks;
    heap->blocks = block;
    block->used = rounded;
    heap->allocatedBytes += rounded;
    return reinterpret_cast<uint8_t*>(block) + BlockHeader;
}

size_t HeapBytesAllocated(const PrivateHeap* heap) {
    return heap ? heap->allocatedBytes : 0;
}

void DestroyPrivateHeap(PrivateHeap* heap) {
    if (!heap) return;
    for (HeapBlock* b = heap->blocks; b;) {
        HeapBlock* next = b->next;
        std::free(b);
        b = next;
    }
    std::free(heap);
}
