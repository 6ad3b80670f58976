// The rendering context over WebGL 1 on the page's canvas. The canvas has
// one drawing buffer format, chosen when its context is made: 8-bit RGB,
// no alpha (the page behind must not show through), 16 depth bits or more.
// The drawn frame is shown when the program next gives the browser control,
// which the frame loop's pacing wait does after every swap.
#include "platform/render_context.h"

#include <emscripten/html5.h>

#include "platform/common/backend.h"
#include "platform/web/video/web_window.h"

namespace {

constexpr int OfferedFormat = 1;
constexpr int OfferedColorBits = 32;

} // namespace

DeviceContext GetDeviceContext(WindowHandle window) {
    return window ? &window->deviceContext : nullptr;
}

void ReleaseDeviceContext(WindowHandle, DeviceContext) {}

int ChoosePixelFormatIndex(DeviceContext deviceContext, const PixelFormatRequest* request) {
    if (!deviceContext || !request) return 0;
    const uint32_t needed = PixelFormatDrawToWindow | PixelFormatSupportOpenGL;
    if ((request->flags & needed) != needed || request->pixelType != PixelTypeRgba ||
        request->layerType != LayerMainPlane)
        return 0;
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
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = false;
    attributes.depth = true;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.premultipliedAlpha = false;
    attributes.preserveDrawingBuffer = false;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    // The extensions the layer looks for (compressed textures among them)
    // are turned on when the context is made.
    attributes.enableExtensionsByDefault = true;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl =
        emscripten_webgl_create_context(CanvasSelector, &attributes);
    if (webgl <= 0) return nullptr;
    return new PlatformRenderContext{webgl, deviceContext->window};
}

bool MakeRenderContextCurrent(DeviceContext deviceContext, RenderContext renderContext) {
    if (!deviceContext && !renderContext)
        return emscripten_webgl_make_context_current(0) == EMSCRIPTEN_RESULT_SUCCESS;
    if (!deviceContext || !renderContext || renderContext->window != deviceContext->window)
        return false;
    return emscripten_webgl_make_context_current(renderContext->webgl) == EMSCRIPTEN_RESULT_SUCCESS;
}

void DeleteRenderContext(RenderContext renderContext) {
    if (!renderContext) return;
    if (emscripten_webgl_get_current_context() == renderContext->webgl)
        emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(renderContext->webgl);
    delete renderContext;
}

// The browser shows the drawing buffer by itself once the program gives it
// control; the page counts the frames handed over and notes when the first was.
EM_JS(void, CountShownFrame, (), {
    if (!Module["framesShown"]) Module["firstFrameTime"] = performance.now();
    Module["framesShown"] = (Module["framesShown"] || 0) + 1;
});

void SwapNativeBuffers(DeviceContext deviceContext) {
    if (deviceContext) CountShownFrame();
}
