// The swap hook of the rendering-context service: a recorder or a test takes
// the place of the backend's buffer swap.
#include "platform/render_context.h"

#include "platform/common/backend.h"

namespace {

SwapHook CurrentSwapHook = nullptr;
bool KeepAlpha = false;

} // namespace

void SwapDeviceBuffers(DeviceContext deviceContext) {
    if (CurrentSwapHook) {
        CurrentSwapHook(deviceContext);
        return;
    }
    SwapNativeBuffers(deviceContext);
}

void SetSwapHook(SwapHook hook) {
    CurrentSwapHook = hook;
}

void SetSurfacesKeepAlpha(bool keep) {
    KeepAlpha = keep;
}

bool SurfacesKeepAlpha() {
    return KeepAlpha;
}
