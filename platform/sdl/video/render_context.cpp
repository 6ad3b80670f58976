#include "platform/render_context.h"

#include <SDL2/SDL.h>

#include "platform/common/backend.h"
#include "platform/gl.h"
#include "platform/sdl/video/sdl_window.h"

namespace {

// The one pixel format this backend offers (index 1).
constexpr int OfferedFormat = 1;
constexpr int OfferedColorBits = 32; // 8 bits each of red, green and blue in a 32-bit pixel
constexpr int OfferedDepthBits = 16;

} // namespace

void SetOfferedPixelFormatAttributes() {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, SurfacesKeepAlpha() ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, OfferedDepthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
#if defined(ALEFEST_GL_GLES2)
    // The show draws through the OpenGL ES 2 layer.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
#endif
}

// The layer keeps the state of each context: tell it which is current.
static void TellLayerCurrent([[maybe_unused]] const void* context) {
#if defined(ALEFEST_GL_GLES2)
    LayerContextCurrent(context);
#endif
}

static void TellLayerDeleted([[maybe_unused]] const void* context) {
#if defined(ALEFEST_GL_GLES2)
    LayerContextDeleted(context);
#endif
}

DeviceContext GetDeviceContext(WindowHandle window) {
    return window ? &window->deviceContext : nullptr;
}

// The device context belongs to its window for the window's life; releasing
// it only ends the program's use of it.
void ReleaseDeviceContext(WindowHandle, DeviceContext) {}

int ChoosePixelFormatIndex(DeviceContext deviceContext, const PixelFormatRequest* request) {
    if (!deviceContext || !request) return 0;
    const uint32_t needed = PixelFormatDrawToWindow | PixelFormatSupportOpenGL;
    if ((request->flags & needed) != needed || request->pixelType != PixelTypeRgba ||
        request->layerType != LayerMainPlane)
        return 0;
    // Asking for less than the format has is fine, asking for more is not:
    // the window's visual cannot change once it exists.
    if (request->colorBits > OfferedColorBits || request->depthBits > 24 ||
        request->alphaBits > 0 || request->stencilBits > 0 || request->accumBits > 0 ||
        request->auxBuffers > 0)
        return 0;
    return OfferedFormat;
}

bool ApplyPixelFormat(DeviceContext deviceContext, int formatIndex, const PixelFormatRequest*) {
    if (!deviceContext || formatIndex != OfferedFormat || deviceContext->formatIndex != 0)
        return false;
    deviceContext->formatIndex = formatIndex;
    return true;
}

RenderContext CreateRenderContext(DeviceContext deviceContext) {
    if (!deviceContext || deviceContext->formatIndex == 0) return nullptr;
    // SDL makes a new context current at once; put back what was current so
    // that creating and making current stay two steps.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SetOfferedPixelFormatAttributes();
    SDL_GLContext context = SDL_GL_CreateContext(deviceContext->window->sdlWindow);
    SDL_GL_MakeCurrent(previousWindow, previousContext);
    if (!context) return nullptr;
    return new PlatformRenderContext{context, deviceContext->window};
}

bool MakeRenderContextCurrent(DeviceContext deviceContext, RenderContext renderContext) {
    if (!deviceContext && !renderContext) {
        TellLayerCurrent(nullptr);
        return SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr) == 0;
    }
    if (!deviceContext || !renderContext || renderContext->window != deviceContext->window)
        return false;
    if (SDL_GL_MakeCurrent(deviceContext->window->sdlWindow, renderContext->sdlContext) != 0)
        return false;
    TellLayerCurrent(renderContext->sdlContext);
    // The tick sets the pace, not the display's retrace.
    SDL_GL_SetSwapInterval(0);
    return true;
}

void DeleteRenderContext(RenderContext renderContext) {
    if (!renderContext) return;
    TellLayerDeleted(renderContext->sdlContext);
    if (SDL_GL_GetCurrentContext() == renderContext->sdlContext)
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    SDL_GL_DeleteContext(renderContext->sdlContext);
    delete renderContext;
}

void SwapNativeBuffers(DeviceContext deviceContext) {
    if (deviceContext) SDL_GL_SwapWindow(deviceContext->window->sdlWindow);
}
