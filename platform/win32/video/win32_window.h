#pragma once
// What the Win32 backend keeps for each window; shared by the window,
// rendering-context and shared-context services of this backend only.
#include <windows.h>

#include "platform/window.h"

struct PlatformWindow {
    HWND hwnd; // null once the system has destroyed the window
    WindowProcedure procedure;
};

// The window's device context as the interfaces hand it around: the HDC
// itself, behind the interface's opaque pointer type.
inline HDC DeviceContextHandle(struct PlatformDeviceContext* deviceContext) {
    return reinterpret_cast<HDC>(deviceContext);
}
