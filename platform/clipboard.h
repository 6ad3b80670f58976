#pragma once
#include <cstddef>

// Puts `size` bytes of plain 8-bit text on the desktop's clipboard. A
// terminating zero inside the size is not part of the text. The text stays
// on the clipboard after the program has ended (until something else is
// copied). Returns false when there is no clipboard to put it on.
bool PutTextOnClipboard(const char* text, size_t size);
