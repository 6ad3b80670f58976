#pragma once
// What the web backend keeps for its window, the page's canvas; shared by the
// window and rendering-context services of this backend only.
#include <emscripten/html5.h>

#include "platform/render_context.h"
#include "platform/window.h"

// The canvas the program draws on: the page's element with this id.
constexpr const char* CanvasSelector = "#canvas";

struct PlatformDeviceContext {
    WindowHandle window;
    int formatIndex; // 0 until a pixel format is applied
};

struct PlatformWindow {
    WindowProcedure procedure;
    PlatformDeviceContext deviceContext; // the class owns one per window
};

struct PlatformRenderContext {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl;
    WindowHandle window;
};
