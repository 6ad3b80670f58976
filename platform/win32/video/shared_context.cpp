// Shared rendering contexts on Win32. A WGL context needs a device context
// with a pixel format to be current on, so each helper context gets a hidden
// 1 x 1 window of a class of its own, with the pixel format of the surface
// the calling thread draws on; wglShareLists then gives the new context the
// objects of the current one. Hidden windows get no input and no focus.
#include "platform/shared_context.h"

#include <windows.h>

#include <new>

struct PlatformSharedContext {
    HWND window;
    HDC deviceContext;
    HGLRC context;
};

namespace {

constexpr const char* SurfaceClassName = "alefest-shared-surface";
bool Refused = false;

bool RegisterSurfaceClass() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXA record = {};
    record.cbSize = sizeof record;
    record.style = CS_OWNDC;
    record.lpfnWndProc = DefWindowProcA;
    record.hInstance = GetModuleHandleA(nullptr);
    record.lpszClassName = SurfaceClassName;
    registered = RegisterClassExA(&record) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

} // namespace

SharedContext CreateSharedContext() {
    if (Refused) return nullptr;
    HGLRC current = wglGetCurrentContext();
    HDC currentDc = wglGetCurrentDC();
    if (!current || !currentDc || !RegisterSurfaceClass()) return nullptr;
    int format = GetPixelFormat(currentDc);
    PIXELFORMATDESCRIPTOR descriptor = {};
    if (format <= 0 || !DescribePixelFormat(currentDc, format, sizeof descriptor, &descriptor))
        return nullptr;

    HWND window = CreateWindowExA(0, SurfaceClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window) return nullptr;
    HDC dc = GetDC(window);
    HGLRC context = nullptr;
    if (dc && SetPixelFormat(dc, format, &descriptor)) context = wglCreateContext(dc);
    // The new context must not have made any object yet when it joins the
    // current one's; it is current nowhere, so it has not.
    if (context && !wglShareLists(current, context)) {
        wglDeleteContext(context);
        context = nullptr;
    }
    SharedContext shared =
        context ? new (std::nothrow) PlatformSharedContext{window, dc, context} : nullptr;
    if (!shared) {
        if (context) wglDeleteContext(context);
        if (dc) ReleaseDC(window, dc);
        DestroyWindow(window);
    }
    return shared;
}

bool MakeSharedContextCurrent(SharedContext context) {
    if (!context) return wglMakeCurrent(nullptr, nullptr) != FALSE;
    return wglMakeCurrent(context->deviceContext, context->context) != FALSE;
}

void DeleteSharedContext(SharedContext context) {
    if (!context) return;
    if (wglGetCurrentContext() == context->context) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context->context);
    ReleaseDC(context->window, context->deviceContext);
    DestroyWindow(context->window);
    delete context;
}

void RefuseSharedContexts(bool refuse) {
    Refused = refuse;
}
