/*
 * Keeps one hidden SDL window and its OpenGL context in file-level variables, shared by the tests
 * of a process. OpenTestGlContext reuses the pair when the size matches, and otherwise closes it
 * and tries the video drivers in turn through TryDriver. Reading, swapping and clearing act on
 * whatever context is current, so a successful open has to come first. TestContext being non-null
 * is what marks the state as open.
 */
#include "tests/support/gl_test_context.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#if defined(ALEFEST_GL_GLES2)
#include "gles2/layer.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

SDL_Window* TestWindow = nullptr;
SDL_GLContext TestContext = nullptr;
std::string TestDriver;
std::string LastError;

// SDL reads these attributes when the window and context are created, so they must be set before
// SDL_CreateWindow; the reset drops values left by earlier code.
void SetDemoAttributes() {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
#if defined(ALEFEST_GL_GLES2)
    // The code under test draws through the OpenGL ES 2 layer.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
#endif
}

// Tries one video driver; leaves everything closed when it fails.
bool TryDriver(const char* driver, int width, int height) {
    if (SDL_VideoInit(driver) != 0) {
        // Reasons are appended, so when both drivers fail the text names each with its own error.
        LastError += std::string(driver) + ": " + SDL_GetError() + "; ";
        return false;
    }
    SetDemoAttributes();
    TestWindow = SDL_CreateWindow("alefest test", 0, 0, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (TestWindow) TestContext = SDL_GL_CreateContext(TestWindow);
    // Covers a failed window as well as a failed context, since TestContext is still null when no
    // window was made.
    if (!TestContext) {
        LastError += std::string(driver) + ": " + SDL_GetError() + "; ";
        if (TestWindow) SDL_DestroyWindow(TestWindow);
        TestWindow = nullptr;
        SDL_VideoQuit();
        return false;
    }
    SDL_GL_MakeCurrent(TestWindow, TestContext);
#if defined(ALEFEST_GL_GLES2)
    LayerContextCurrent(TestContext);
#endif
    // Swaps do not wait for the display's refresh, so tests that swap are not slowed to its rate.
    SDL_GL_SetSwapInterval(0);
    TestDriver = driver;
    return true;
}

} // namespace

bool OpenTestGlContext(int width, int height) {
    if (TestContext) {
        int w = 0, h = 0;
        SDL_GetWindowSize(TestWindow, &w, &h);
        if (w == width && h == height) {
            SDL_GL_MakeCurrent(TestWindow, TestContext);
            // Reuse resets the clear colour, the colour buffer and the depth buffer; other OpenGL
            // state set by an earlier test stays as it was.
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            return true;
        }
        CloseTestGlContext();
    }
    LastError.clear();
    // A hidden window on the X display (the test script runs everything under
    // Xvfb) is double-buffered like the demo's; without a display, SDL's
    // offscreen driver draws into a single-buffered EGL pbuffer instead.
    if (std::getenv("DISPLAY") && TryDriver("x11", width, height)) return true;
    return TryDriver("offscreen", width, height);
}

void CloseTestGlContext() {
#if defined(ALEFEST_GL_GLES2)
    // The layer is told while the context handle still exists, before SDL deletes it.
    if (TestContext) LayerContextDeleted(TestContext);
#endif
    if (TestContext) SDL_GL_DeleteContext(TestContext);
    if (TestWindow) SDL_DestroyWindow(TestWindow);
    // The handles are set to null only after this check, which uses them to tell whether video was
    // started; closing twice does nothing the second time.
    if (TestContext || TestWindow) SDL_VideoQuit();
    TestContext = nullptr;
    TestWindow = nullptr;
    TestDriver.clear();
}

const std::string& TestGlContextError() {
    return LastError;
}

std::string TestGlContextDriver() {
    return TestDriver;
}

void SwapTestGlBuffers() {
    if (TestWindow) SDL_GL_SwapWindow(TestWindow);
}

TestFrame ReadTestFrame(int width, int height) {
    TestFrame frame;
    frame.width = width;
    frame.height = height;
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    // Alignment 1 puts no padding after a row, so row y starts at y * width * 4. The setting stays
    // in the context afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // OpenGL counts rows from the bottom; pictures and PNG count from the top.
    frame.rgba.resize(bottomUp.size());
    size_t row = static_cast<size_t>(width) * 4;
    // With a height of 768, picture row 0 is copied from row 767 of the buffer and row 767 from
    // row 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomUp.data() + (height - 1 - y) * row, row, frame.rgba.data() + y * row);
    return frame;
}

uint32_t TestFramePixel(const TestFrame& frame, int x, int y) {
    // The caller keeps x and y inside the frame; they are not checked here.
    const uint8_t* p = frame.rgba.data() + (static_cast<size_t>(y) * frame.width + x) * 4;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

std::string TestOutputPath(const std::string& name) {
    const char* chosen = std::getenv("ALEFEST_TEST_OUTPUT");
    std::string dir = chosen && *chosen ? chosen : ALEFEST_TEST_OUTPUT_DIR;
    // A folder that cannot be made raises no exception here; the failure shows when the caller
    // writes its file.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir + "/" + name;
}
