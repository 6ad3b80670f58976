/*
 * Serves a module as one stream of bytes with a movable read position, whether the bytes lie in
 * memory or in a file. An open must come first, since it clears the whole record and picks the
 * source; reads then cut their length to the bytes left and either copy from base or go through
 * the block cache. The position moves by that length even where the file gave less, so a truncated
 * file leaves the parser at the offset it expects. The image and the cache memory stay the
 * caller's; only the file is closed here.
 */
#include "player/reader.h"

#include <cstring>

#include "platform/file.h"
#include "platform/resources.h"

static void ResetReader(ModuleReader* reader, ModuleSourceKind kind) {
    *reader = ModuleReader{};
    reader->kind = kind;
}

void OpenMemoryReader(ModuleReader* reader, const void* image, uint32_t size) {
    ResetReader(reader, MemorySource);
    reader->base = static_cast<const uint8_t*>(image);
    reader->size = image ? size : 0;
}

void OpenResourceReader(ModuleReader* reader, const char* name) {
    ResetReader(reader, ResourceSource);
    if (const ResourceEntry* entry = FindResourceEntry(name)) {
        reader->base = static_cast<const uint8_t*>(entry->data);
        reader->size = entry->data ? entry->size : 0;
    }
}

bool OpenFileReader(ModuleReader* reader, const char* name, void* cache) {
    ResetReader(reader, FileSource);
    // The true length is not looked up, so a short file shows as fewer bytes copied, not as the
    // end of the stream.
    reader->size = 0xFFFFFFFF;
    reader->cache = static_cast<uint8_t*>(cache);
    reader->file = OpenInputFile(name);
    return reader->file != nullptr;
}

// Reads [offset, offset + count) of the file into destination.
static uint32_t ReadFileSpan(ModuleReader* reader, uint32_t offset, uint8_t* destination,
                             uint32_t count) {
    if (!reader->file || !SeekInputFile(reader->file, offset)) return 0;
    return ReadInputFile(reader->file, destination, count);
}

// Copies what the cached block holds of [position, position + count).
static uint32_t CopyFromCache(ModuleReader* reader, uint8_t* destination, uint32_t count) {
    if (!reader->cacheValid || reader->position < reader->cacheStart ||
        reader->position - reader->cacheStart >= ReadCacheBytes)
        return 0;
    uint32_t inBlock = reader->position - reader->cacheStart;
    // A block cut short by the end of the file yields only what it holds: with cacheBytes 100, a
    // read at inBlock 90 gets at most 10 bytes, and one at 100 or later gets none.
    uint32_t available = reader->cacheBytes > inBlock ? reader->cacheBytes - inBlock : 0;
    uint32_t n = count < available ? count : available;
    std::memcpy(destination, reader->cache + inBlock, n);
    return n;
}

// Works in up to three steps. With block 0 cached, position 8000 and count 10000, the first 192
// bytes come from the cache, the 8192 up to 16384 straight from the file, and the last 1616 from
// the block then cached at 16384.
static uint32_t ReadThroughCache(ModuleReader* reader, uint8_t* destination, uint32_t count) {
    uint32_t copied = 0;
    uint32_t end = reader->position + count; // count was cut so that this does not wrap

    // What the cached block holds from the position on.
    if (reader->cacheValid && reader->position >= reader->cacheStart &&
        reader->position - reader->cacheStart < ReadCacheBytes) {
        uint32_t blockEnd = reader->cacheStart + ReadCacheBytes;
        uint32_t take = (end < blockEnd ? end : blockEnd) - reader->position;
        copied += CopyFromCache(reader, destination, take);
        reader->position += take;
        destination += take;
    }

    // Whole blocks up to the last block boundary before the end go straight
    // into the destination.
    uint32_t lastBoundary = end & ~(ReadCacheBytes - 1);
    if (lastBoundary > reader->position) {
        uint32_t span = lastBoundary - reader->position;
        copied += ReadFileSpan(reader, reader->position, destination, span);
        reader->position += span;
        destination += span;
    }

    // The rest from the block that holds the new position.
    if (reader->position < end) {
        reader->cacheStart = reader->position & ~(ReadCacheBytes - 1);
        reader->cacheBytes =
            ReadFileSpan(reader, reader->cacheStart, reader->cache, ReadCacheBytes);
        // Valid even after a failed read, with cacheBytes 0, so further small reads in this block
        // do not go back to the file.
        reader->cacheValid = true;
        uint32_t rest = end - reader->position;
        copied += CopyFromCache(reader, destination, rest);
        reader->position += rest;
    }
    return copied;
}

uint32_t ReadModuleBytes(ModuleReader* reader, void* destination, uint32_t count) {
    if (reader->position >= reader->size) return 0;
    uint32_t left = reader->size - reader->position;
    if (count > left) count = left;
    if (reader->kind == FileSource)
        return ReadThroughCache(reader, static_cast<uint8_t*>(destination), count);
    if (reader->base) std::memcpy(destination, reader->base + reader->position, count);
    reader->position += count;
    return reader->base ? count : 0;
}

void SeekModule(ModuleReader* reader, int64_t offset, bool relative) {
    // Taken in 64 bits, so that no offset can wrap the position into range.
    int64_t target = (relative ? int64_t(reader->position) : 0) + offset;
    // The cached block is kept, so moving within it costs no file access. A target equal to size
    // is allowed, and the next read there returns 0.
    if (target >= 0 && target <= int64_t(reader->size)) reader->position = uint32_t(target);
}

void CloseModuleReader(ModuleReader* reader) {
    if (reader->kind == FileSource && reader->file) {
        CloseInputFile(reader->file);
        reader->file = nullptr;
    }
    reader->cacheValid = false;
}
