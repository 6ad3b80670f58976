// Runs the demo's own start-up (window, context, clipboard, all 85 textures,
// the start-up render state) and ends the process at its first swapped frame,
// printing the wall-clock time of that swap in nanoseconds. The start-up
// benchmark script takes the time before it starts the process and reports
// the difference.
#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "app/demo_entry.h"
#include "platform/render_context.h"

namespace {

void StopAtFirstSwap(DeviceContext deviceContext) {
    SetSwapHook(nullptr);
    SwapDeviceBuffers(deviceContext);
    glFinish();
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::printf("first-swap-ns %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    _exit(0);
}

} // namespace

int main() {
    SetSwapHook(StopAtFirstSwap);
    return RunDemo();
}
