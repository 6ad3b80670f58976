// The clipboard on Win32: the text goes into movable global memory that the
// clipboard takes over, so it stays there after the program has ended.
#include "platform/clipboard.h"

#include <windows.h>

#include <cstring>

// The system keeps the text itself: nothing to start.
void PrepareClipboard() {}

bool PutTextOnClipboard(const char* text, size_t size) {
    if (!text) return false;
    // The clipboard's CF_TEXT ends at its first zero; one is added when the
    // caller's size does not take its own.
    size_t length = size;
    if (length > 0 && text[length - 1] == '\0') length--;
    size_t n = length + 1;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, n);
    if (!memory) return false;
    char* bytes = static_cast<char*>(GlobalLock(memory));
    if (!bytes) {
        GlobalFree(memory);
        return false;
    }
    std::memcpy(bytes, text, length);
    bytes[length] = '\0';
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    // From here the memory belongs to the clipboard and is never freed by us.
    bool placed = SetClipboardData(CF_TEXT, memory) != nullptr;
    CloseClipboard();
    if (!placed) GlobalFree(memory);
    return placed;
}
