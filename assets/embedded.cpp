/*
 * Finds embedded data by a linear, case-sensitive search on its name.
 */
#include "assets/embedded.h"

#include <cstring>

const ResourceEntry* FindEmbeddedBlob(const char* name) {
    // strcmp must not be given a null pointer.
    if (!name) return nullptr;
    for (uint32_t i = 0; i < EmbeddedBlobCount; ++i)
        if (std::strcmp(EmbeddedBlobs[i].name, name) == 0) return &EmbeddedBlobs[i];
    return nullptr;
}
