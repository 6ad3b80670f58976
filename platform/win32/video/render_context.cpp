// The rendering context on Win32: the window's own device context, a pixel
// format chosen from a PIXELFORMATDESCRIPTOR, and a WGL context on it.
#include "platform/render_context.h"

#include <windows.h>

#include "platform/common/backend.h"
#include "platform/gl.h"
#include "platform/win32/video/win32_window.h"

namespace {

PIXELFORMATDESCRIPTOR DescriptorOf(const PixelFormatRequest* request) {
    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    descriptor.nVersion = 1;
    descriptor.dwFlags = request->flags;
    descriptor.iPixelType = request->pixelType;
    descriptor.cColorBits = request->colorBits;
    descriptor.cAlphaBits = request->alphaBits;
    descriptor.cDepthBits = request->depthBits;
    descriptor.cStencilBits = request->stencilBits;
    descriptor.cAccumBits = request->accumBits;
    descriptor.cAuxBuffers = request->auxBuffers;
    descriptor.iLayerType = request->layerType;
    return descriptor;
}

// The tick sets the pace, not the display's retrace: swap without waiting
// where the driver lets us choose.
void SwapWithoutRetrace() {
    using SwapIntervalRoutine = BOOL(WINAPI*)(int);
    auto setInterval = reinterpret_cast<SwapIntervalRoutine>(
        reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
    if (setInterval) setInterval(0);
}

} // namespace

static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the pixel format record is 40 bytes");

DeviceContext GetDeviceContext(WindowHandle window) {
    if (!window || !window->hwnd) return nullptr;
    return reinterpret_cast<DeviceContext>(GetDC(window->hwnd));
}

void ReleaseDeviceContext(WindowHandle window, DeviceContext deviceContext) {
    if (window && window->hwnd && deviceContext)
        ReleaseDC(window->hwnd, DeviceContextHandle(deviceContext));
}

int ChoosePixelFormatIndex(DeviceContext deviceContext, const PixelFormatRequest* request) {
    if (!deviceContext || !request) return 0;
    PIXELFORMATDESCRIPTOR descriptor = DescriptorOf(request);
    int index = ChoosePixelFormat(DeviceContextHandle(deviceContext), &descriptor);
    if (index <= 0) return 0;
    // The system hands back its nearest format even when it lacks what was
    // asked for; one that cannot draw to a window with OpenGL meets nothing.
    PIXELFORMATDESCRIPTOR chosen = {};
    if (!DescribePixelFormat(DeviceContextHandle(deviceContext), index, sizeof chosen, &chosen))
        return 0;
    const DWORD needed = request->flags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL);
    if ((chosen.dwFlags & needed) != needed) return 0;
    return index;
}

bool ApplyPixelFormat(DeviceContext deviceContext, int formatIndex,
                      const PixelFormatRequest* request) {
    if (!deviceContext || formatIndex <= 0 || !request) return false;
    HDC dc = DeviceContextHandle(deviceContext);
    // A window's format is set once for its life.
    if (GetPixelFormat(dc) != 0) return false;
    PIXELFORMATDESCRIPTOR descriptor = DescriptorOf(request);
    return SetPixelFormat(dc, formatIndex, &descriptor) != FALSE;
}

RenderContext CreateRenderContext(DeviceContext deviceContext) {
    if (!deviceContext) return nullptr;
    return reinterpret_cast<RenderContext>(wglCreateContext(DeviceContextHandle(deviceContext)));
}

bool MakeRenderContextCurrent(DeviceContext deviceContext, RenderContext renderContext) {
    if (!deviceContext && !renderContext) return wglMakeCurrent(nullptr, nullptr) != FALSE;
    if (!deviceContext || !renderContext) return false;
    if (!wglMakeCurrent(DeviceContextHandle(deviceContext), reinterpret_cast<HGLRC>(renderContext)))
        return false;
    SwapWithoutRetrace();
    return true;
}

void DeleteRenderContext(RenderContext renderContext) {
    if (!renderContext) return;
    HGLRC context = reinterpret_cast<HGLRC>(renderContext);
    if (wglGetCurrentContext() == context) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
}

void SwapNativeBuffers(DeviceContext deviceContext) {
    if (deviceContext) SwapBuffers(DeviceContextHandle(deviceContext));
}

void* FindGlEntryPoint(const char* name) {
    // wglGetProcAddress knows only what the driver adds past opengl32's own
    // 1.1 exports (and some drivers answer 1, 2, 3 or -1 for "none").
    PROC routine = wglGetProcAddress(name);
    intptr_t value = reinterpret_cast<intptr_t>(routine);
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
        HMODULE library = GetModuleHandleA("opengl32.dll");
        routine = library ? GetProcAddress(library, name) : nullptr;
    }
    return reinterpret_cast<void*>(routine);
}
