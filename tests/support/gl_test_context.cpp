#include "tests/support/gl_test_context.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

SDL_Window* TestWindow = nullptr;
SDL_GLContext TestContext = nullptr;
std::string TestDriver;
std::string LastError;

void SetDemoAttributes() {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

// Tries one video driver; leaves everything closed when it fails.
bool TryDriver(const char* driver, int width, int height) {
    if (SDL_VideoInit(driver) != 0) {
        LastError += std::string(driver) + ": " + SDL_GetError() + "; ";
        return false;
    }
    SetDemoAttributes();
    TestWindow = SDL_CreateWindow("alefest test", 0, 0, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (TestWindow) TestContext = SDL_GL_CreateContext(TestWindow);
    if (!TestContext) {
        LastError += std::string(driver) + ": " + SDL_GetError() + "; ";
        if (TestWindow) SDL_DestroyWindow(TestWindow);
        TestWindow = nullptr;
        SDL_VideoQuit();
        return false;
    }
    SDL_GL_MakeCurrent(TestWindow, TestContext);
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
    if (TestContext) SDL_GL_DeleteContext(TestContext);
    if (TestWindow) SDL_DestroyWindow(TestWindow);
    if (TestContext || TestWindow) SDL_VideoQuit();
    TestContext = nullptr;
    TestWindow = nullptr;
    TestDriver.clear();
}

const std::string& TestGlContextError() { return LastError; }

std::string TestGlContextDriver() { return TestDriver; }

void SwapTestGlBuffers() {
    if (TestWindow) SDL_GL_SwapWindow(TestWindow);
}

TestFrame ReadTestFrame(int width, int height) {
    TestFrame frame;
    frame.width = width;
    frame.height = height;
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // OpenGL counts rows from the bottom; pictures and PNG count from the top.
    frame.rgba.resize(bottomUp.size());
    size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomUp.data() + (height - 1 - y) * row, row, frame.rgba.data() + y * row);
    return frame;
}

uint32_t TestFramePixel(const TestFrame& frame, int x, int y) {
    const uint8_t* p = frame.rgba.data() + (static_cast<size_t>(y) * frame.width + x) * 4;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

namespace {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool tableMade = false;
    if (!tableMade) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        tableMade = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v >> 24);
    out.push_back(v >> 16);
    out.push_back(v >> 8);
    out.push_back(v);
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    PutBigEndian(out, static_cast<uint32_t>(body.size()));
    size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBigEndian(out, Crc32(out.data() + typeAt, out.size() - typeAt));
}

} // namespace

bool WriteTestFramePng(const TestFrame& frame, const std::string& path) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgba.size() != static_cast<size_t>(frame.width) * frame.height * 4)
        return false;

    // Filter byte 0 in front of every row, then the rows as stored deflate
    // blocks of at most 65535 bytes inside a zlib stream.
    size_t row = static_cast<size_t>(frame.width) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * frame.height);
    for (int y = 0; y < frame.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), frame.rgba.begin() + y * row, frame.rgba.begin() + (y + 1) * row);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    do {
        size_t n = std::min<size_t>(65535, raw.size() - at);
        bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(n & 0xFF);
        z.push_back(n >> 8);
        z.push_back(~n & 0xFF);
        z.push_back((~n >> 8) & 0xFF);
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    PutBigEndian(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, frame.width);
    PutBigEndian(header, frame.height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter choice, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", {});

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}

std::string TestOutputPath(const std::string& name) {
    const char* chosen = std::getenv("ALEFEST_TEST_OUTPUT");
    std::string dir = chosen && *chosen ? chosen : ALEFEST_TEST_OUTPUT_DIR;
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir + "/" + name;
}
