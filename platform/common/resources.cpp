/*
 * Looks names up in one registered table, which is kept by pointer and so must outlive every
 * lookup.
 */
#include "platform/resources.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
const ResourceEntry* ResourceTable = nullptr;
uint32_t ResourceCount = 0;
} // namespace

void RegisterResources(const ResourceEntry* table, uint32_t count) {
    ResourceTable = table;
    ResourceCount = table ? count : 0;
}

const ResourceEntry* FindResourceEntry(const char* name) {
    char numbered[16];
    uintptr_t value = reinterpret_cast<uintptr_t>(name);
    // A value below 0x10000 is an integer id, not an address: 5 is looked up as "#5", null as
    // "#0".
    if (value < 0x10000) {
        std::snprintf(numbered, sizeof numbered, "#%u", unsigned(value));
        name = numbered;
    }
    for (uint32_t i = 0; i < ResourceCount; i++) {
        if (ResourceTable[i].name && std::strcmp(ResourceTable[i].name, name) == 0)
            return &ResourceTable[i];
    }
    return nullptr;
}
