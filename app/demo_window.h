#pragma once
// The demo's one window: its procedure, its rendering context, and the poll
// address it leaves on the clipboard.
#include <cstdint>

#include "platform/render_context.h"
#include "platform/window.h"

constexpr char DemoClassName[] = "alefest";
constexpr char DemoWindowTitle[] = "Alefest01";
constexpr int DemoWindowWidth = 1024;
constexpr int DemoWindowHeight = 768;

// Esc and a close request become a quit message with exit code 0; other keys
// are ignored outright; the rest gets the default processing.
intptr_t DemoWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct RenderingContext {
    DeviceContext deviceContext;
    RenderContext renderContext;
};

// RGBA, 32 colour bits, 16 depth bits, double-buffered, made current on the
// window. No result is checked: drawing without a context does nothing.
RenderingContext CreateRenderingContext(WindowHandle window);
void ReleaseRenderingContext(WindowHandle window, DeviceContext deviceContext,
                             RenderContext renderContext);

// The address with its terminating zero, as plain text.
void PutPollAddressOnClipboard();
