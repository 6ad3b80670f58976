// Loaded into the real demo with LD_PRELOAD by end-to-end tests: saves
// chosen frames as PNG files just before they are shown, and counts swaps.
//
//   ALEFEST_CAPTURE_DIR     folder for frame_NNNN.png (1 = the first frame shown)
//   ALEFEST_CAPTURE_FRAMES  frame numbers to save, comma-separated, e.g. "1,2,100"
//   ALEFEST_CAPTURE_COUNT   a file that holds the number of frames shown so far
//                           (rewritten every 64 swaps and at the end)
//
// Each picture is written under a temporary name and renamed, so a file that
// exists is complete. The demo itself knows nothing of this.
#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "tests/support/png_writer.h"

namespace {

std::set<long> WantedFrames() {
    std::set<long> wanted;
    const char* list = std::getenv("ALEFEST_CAPTURE_FRAMES");
    while (list && *list) {
        char* end = nullptr;
        long n = std::strtol(list, &end, 10);
        if (end == list) break;
        wanted.insert(n);
        list = *end == ',' ? end + 1 : end;
    }
    return wanted;
}

void SaveFrame(SDL_Window* window, long number, const char* dir) {
    TestFrame frame;
    SDL_GL_GetDrawableSize(window, &frame.width, &frame.height);
    if (frame.width <= 0 || frame.height <= 0) return;
    std::vector<uint8_t> bottomUp(size_t(frame.width) * frame.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // glReadPixels leaves no error of its own in the demo's queue.
    while (glGetError() != GL_NO_ERROR) {
    }
    frame.rgba.resize(bottomUp.size());
    size_t row = size_t(frame.width) * 4;
    for (int y = 0; y < frame.height; ++y)
        std::copy_n(bottomUp.data() + (frame.height - 1 - y) * row, row,
                    frame.rgba.data() + y * row);
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%04ld.png", number);
    std::string path = std::string(dir) + name;
    if (WriteTestFramePng(frame, path + ".part"))
        std::rename((path + ".part").c_str(), path.c_str());
}

long SwapsShown = 0;

void WriteSwapCount() {
    const char* path = std::getenv("ALEFEST_CAPTURE_COUNT");
    if (!path) return;
    std::string part = std::string(path) + ".part";
    if (FILE* f = std::fopen(part.c_str(), "w")) {
        std::fprintf(f, "%ld\n", SwapsShown);
        std::fclose(f);
        std::rename(part.c_str(), path);
    }
}

} // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static Swap realSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    static std::set<long> wanted = WantedFrames();
    static bool countAtExit = std::atexit(WriteSwapCount) == 0;
    (void)countAtExit;
    const long shown = ++SwapsShown;
    const char* dir = std::getenv("ALEFEST_CAPTURE_DIR");
    if (dir && wanted.count(shown)) SaveFrame(window, shown, dir);
    if (shown % 64 == 0) WriteSwapCount();
    if (realSwap) realSwap(window);
}
