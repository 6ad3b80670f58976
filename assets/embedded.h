// The data built into the program: every file of assets/data/ becomes a
// constant byte array with its length. Pictures are named after their file,
// EarthMap.jpg giving EarthMapPicture and EarthMapPictureSize; the music
// module alefest.xm gives ModuleImage and ModuleImageSize. Nothing is read
// from disk at run time.
#pragma once

#include <cstdint>

#include "embedded_data.h" // generated: one declaration pair per file
#include "platform/resources.h"

// The module image; 0 bytes long in a build made without the module file.
extern const unsigned char ModuleImage[];
extern const unsigned int ModuleImageSize;

// Every embedded blob under its file name ("alefest.xm", "EarthMap.jpg"),
// in file name order, ready for RegisterResources.
extern const ResourceEntry EmbeddedBlobs[];
extern const uint32_t EmbeddedBlobCount;

// The blob with that file name, or null.
const ResourceEntry* FindEmbeddedBlob(const char* name);
