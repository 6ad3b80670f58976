/*
 * Connects the window to the frame loop and looks after the rendering context. PostQuit does not
 * end the loop itself: the quit message comes back through the loop's message queue, which then
 * sets QuitFlag, and its wParam becomes the exit code.
 */
#include "app/demo_window.h"

#include <cstring>

#include "build_settings.h"
#include "platform/clipboard.h"

intptr_t DemoWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case MessageClose:
        PostQuit(0);
        return 0;
    case MessageDestroy:
        // The loop ends on the quit message alone, never on destruction.
        return 0;
    case MessageKeyDown:
        if (wParam == KeyEscape) PostQuit(0);
        return 0;
    default:
        return DefaultWindowProcedure(window, message, wParam, lParam);
    }
}

RenderingContext CreateRenderingContext(WindowHandle window) {
    DeviceContext deviceContext = GetDeviceContext(window);
    PixelFormatRequest request = {};
    request.size = 40;
    request.version = 1;
    request.flags = PixelFormatDrawToWindow | PixelFormatSupportOpenGL | PixelFormatDoubleBuffer;
    request.pixelType = PixelTypeRgba;
    request.colorBits = 32;
    request.depthBits = 16;
    request.layerType = LayerMainPlane;
    // The pixel format has to be set on the device context before a render context can be created
    // for it.
    int format = ChoosePixelFormatIndex(deviceContext, &request);
    ApplyPixelFormat(deviceContext, format, &request);
    RenderContext renderContext = CreateRenderContext(deviceContext);
    MakeRenderContextCurrent(deviceContext, renderContext);
    return {deviceContext, renderContext};
}

void ReleaseRenderingContext(WindowHandle window, DeviceContext deviceContext,
                             RenderContext renderContext) {
    // Undone in reverse order, while the window still exists: the context stops being current
    // before it is deleted.
    MakeRenderContextCurrent(nullptr, nullptr);
    DeleteRenderContext(renderContext);
    ReleaseDeviceContext(window, deviceContext);
}

void PutPollAddressOnClipboard() {
    // strlen leaves out the terminating zero, so ten characters make eleven bytes.
    size_t size = std::strlen(PollAddress) + 1;
    PutTextOnClipboard(PollAddress, size);
}
