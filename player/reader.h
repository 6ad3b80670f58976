// The byte stream the loader parses a module from: a memory image, a resource
// embedded in the program, or a file read through an 8 KB cache.
#pragma once

#include <cstdint>

struct InputFile;

enum ModuleSourceKind : uint8_t {
    MemorySource,
    ResourceSource,
    FileSource,
};

constexpr uint32_t ReadCacheBytes = 8192;

struct ModuleReader {
    ModuleSourceKind kind;
    const uint8_t* base; // memory and resource sources
    uint32_t size;       // bytes in the source; 0xFFFFFFFF for a file
    uint32_t position;
    InputFile* file;
    uint8_t* cache; // ReadCacheBytes of memory for the file source's cache
    // ReadCache state: the cached block starts at cacheStart (a multiple of
    // 8192) and holds cacheBytes bytes of the file (fewer than 8192 at its end).
    bool cacheValid;
    uint32_t cacheStart;
    uint32_t cacheBytes;
};

// Each open sets the reader up with read position 0.
void OpenMemoryReader(ModuleReader* reader, const void* image, uint32_t size);
// A resource that cannot be found reads as an empty source.
void OpenResourceReader(ModuleReader* reader, const char* name);
// A file that cannot be opened reads as an endless run of nothing. Returns
// whether it was opened. cache is ReadCacheBytes of memory the reader keeps
// its block in until it is closed (the player lends it the accumulators of
// its mixer, unused while loading).
bool OpenFileReader(ModuleReader* reader, const char* name, void* cache);

// Copies up to count bytes from the read position into destination and
// advances the position by min(count, size - position). What lies past the end
// of the source is not copied: that part of destination keeps what it held.
// Returns the bytes actually copied.
uint32_t ReadModuleBytes(ModuleReader* reader, void* destination, uint32_t count);

// Moves the read position to offset (from the start, or from the position when
// relative), only if the target lies within 0..size; otherwise nothing moves.
void SeekModule(ModuleReader* reader, int64_t offset, bool relative);

void CloseModuleReader(ModuleReader* reader);
