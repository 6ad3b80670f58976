// The swap hook of the rendering-context service: a recorder or a test takes
// the place of the backend's buffer swap.
#include "platform/render_context.h"

#include "platform/common/backend.h"

namespace {

SwapHook CurrentSwapHook = nullptr;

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
