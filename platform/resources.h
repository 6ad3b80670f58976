// Named blobs embedded in the program: the program registers its table at
// start-up, and whoever needs a blob finds it by name.
#pragma once

#include <cstdint>

struct ResourceEntry {
    const char* name;
    const void* data;
    uint32_t size;
};

// Makes a table of count entries the program's resources. The table must stay
// in place for as long as resources are looked up; a later call replaces it.
void RegisterResources(const ResourceEntry* table, uint32_t count);

// The registered resource of that name, or null. A name whose pointer value is
// below 0x10000 is a numeric identifier and finds the entry named "#<id>".
const ResourceEntry* FindResourceEntry(const char* name);
