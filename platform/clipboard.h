#pragma once
#include <cstddef>

// Starts, while the program is still small, the background process that will
// keep the text on the clipboard after the program has ended; the text itself
// follows with PutTextOnClipboard. Starting it later means copying a program
// that has grown a window, a GL context and its textures, and every page the
// program then writes costs it a copy. Optional: without it
// PutTextOnClipboard starts the process itself. Unused (no text given, or a
// desktop that keeps the text itself), the process ends with the program
// without ever touching the display.
void PrepareClipboard();

// Puts `size` bytes of plain 8-bit text on the desktop's clipboard. A
// terminating zero inside the size is not part of the text. The text stays
// on the clipboard after the program has ended (until something else is
// copied). Returns false when there is no clipboard to put it on.
bool PutTextOnClipboard(const char* text, size_t size);
