// Reading files: open an existing file, move the read position, read, close.
#pragma once

#include <cstdint>

struct InputFile;

// Opens an existing file for reading (others may read it too). Null when it
// cannot be opened.
InputFile* OpenInputFile(const char* name);

// Moves the read position to offset bytes from the start. False on failure.
bool SeekInputFile(InputFile* file, uint64_t offset);

// Reads up to count bytes at the read position and advances it. Returns the
// bytes read: fewer than count at the end of the file, 0 on failure.
uint32_t ReadInputFile(InputFile* file, void* destination, uint32_t count);

// Closes the file. A null file is ignored.
void CloseInputFile(InputFile* file);
