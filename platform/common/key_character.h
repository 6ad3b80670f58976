#pragma once
// The character a key-down of the program's own key codes stands for, as the
// system's message translation gives it on Windows: letters (capitals only
// with Shift or Caps Lock), digits, space, Return, Backspace, Tab and Esc; 0
// for a key that types nothing. For the backends that translate key-downs
// themselves.
#include <cctype>
#include <cstdint>

#include "platform/window.h"

inline uintptr_t CharacterForKey(uintptr_t key, bool shifted) {
    if (key >= 'A' && key <= 'Z') return shifted ? key : std::tolower(static_cast<int>(key));
    if ((key >= '0' && key <= '9') || key == KeySpace || key == KeyReturn || key == KeyBackspace ||
        key == KeyTab || key == KeyEscape)
        return key;
    return 0;
}
