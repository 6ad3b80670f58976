#pragma once
// What the SDL backend keeps for each window; shared by the window and
// rendering-context services of this backend only.
#include <SDL2/SDL.h>

#include "platform/render_context.h"
#include "platform/window.h"

struct PlatformDeviceContext {
    WindowHandle window;
    int formatIndex; // 0 until a pixel format is applied
};

struct PlatformWindow {
    SDL_Window* sdlWindow;
    WindowProcedure procedure;
    PlatformDeviceContext deviceContext; // the class owns one per window
};

struct PlatformRenderContext {
    SDL_GLContext sdlContext;
    WindowHandle window;
};

// Sets the GL attributes of the one pixel format this backend offers: RGB
// with 8 bits a channel (32-bit pixels), at least 16 depth bits,
// double-buffered, compatibility profile. On X11 the window's visual is
// fixed when the window is made, so every window is made with this format.
void SetOfferedPixelFormatAttributes();
