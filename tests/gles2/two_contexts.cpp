/*
 * Opens a desktop GL context and an ES 2 context once per process, switches between them, and
 * turns what each has drawn into top-down RGBA frames to compare, count or save. UseContext has to
 * succeed for a side before anything is drawn there and before ReadSide, which reads whichever
 * context is current; its argument only picks the routines. Both contexts and the last error text
 * are shared by the whole file.
 */
#include "tests/gles2/two_contexts.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>

#include "gles2/layer.h"
#include "tests/gles2/side_api.h"
#include "tests/support/gl_test_context.h"

namespace {

struct Context {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};
// Index 0 is the reference and 1 the layer. OpenOn leaves either both filled or both empty.
Context Contexts[2];
bool Opened = false;
// Means something only after UseContext returned false: a failed x11 attempt stays noted here even
// when offscreen then succeeds.
std::string Error;

void DemoAttributes(bool es) {
    // SDL keeps attributes between windows, so without the reset the ES version 2.0 would carry
    // over to a reference context made after it.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (es) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    }
}

bool OpenOn(const char* driver) {
    if (SDL_VideoInit(driver) != 0) {
        Error += std::string(driver) + ": " + SDL_GetError() + "; ";
        return false;
    }
    for (int side = 0; side < 2; ++side) {
        DemoAttributes(side == 1);
        Context& c = Contexts[side];
        c.window = SDL_CreateWindow(side ? "layer" : "reference", 0, 0, CompareSize, CompareSize,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (c.window) c.context = SDL_GL_CreateContext(c.window);
        // Covers a failed window too, since the context then stays null.
        if (!c.context) {
            Error +=
                std::string(driver) + (side ? " (ES 2)" : " (GL)") + ": " + SDL_GetError() + "; ";
            // Both entries are cleared because the reference may already be open when ES fails;
            // the next driver then starts from nulls.
            for (Context& d : Contexts) {
                if (d.context) SDL_GL_DeleteContext(d.context);
                if (d.window) SDL_DestroyWindow(d.window);
                d = Context();
            }
            SDL_VideoQuit();
            return false;
        }
    }
    return true;
}

} // namespace

bool UseContext(Side side) {
    if (!Opened) {
        Error.clear();
        // A failure leaves Opened false, so the next call tries both drivers again.
        Opened = (std::getenv("DISPLAY") && OpenOn("x11")) || OpenOn("offscreen");
        if (!Opened) return false;
    }
    const Context& c = Contexts[side == Side::Layer ? 1 : 0];
    if (SDL_GL_MakeCurrent(c.window, c.context) != 0) {
        Error = SDL_GetError();
        return false;
    }
    // The layer keeps a state per context: tell it which one draws now.
    if (side == Side::Layer) LayerContextCurrent(c.context);
    return true;
}

const std::string& TwoContextsError() {
    return Error;
}

TestFrame ReadSide(Side side) {
    const SideApi& api = side == Side::Layer ? LayerSide() : ReferenceSide();
    TestFrame frame;
    frame.width = frame.height = CompareSize;
    std::vector<uint8_t> bottomUp(static_cast<size_t>(CompareSize) * CompareSize * 4);
    api.finishAndRead(bottomUp.data(), CompareSize, CompareSize);
    frame.rgba.resize(bottomUp.size());
    const size_t row = static_cast<size_t>(CompareSize) * 4;
    // GL hands over the bottom row first: row 0 of the frame comes from row 127 of the buffer.
    for (int y = 0; y < CompareSize; ++y)
        std::copy_n(&bottomUp[(CompareSize - 1 - y) * row], row, &frame.rgba[y * row]);
    return frame;
}

FrameDifference CompareFrames(const TestFrame& a, const TestFrame& b, int tolerance) {
    FrameDifference d;
    const size_t n = std::min(a.rgba.size(), b.rgba.size()) / 4;
    for (size_t i = 0; i < n; ++i) {
        int worst = 0;
        // Alpha is left out: the frame has no alpha bits the show relies on.
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(a.rgba[4 * i + c]) - int(b.rgba[4 * i + c])));
        // With tolerance 2, (10, 20, 30) against (12, 25, 30) has a worst of 5 and counts once; a
        // worst of exactly 2 does not count.
        if (worst > tolerance) ++d.pixelsOver;
        d.largest = std::max(d.largest, worst);
    }
    // Only the pixels both frames have were compared, so a size mismatch adds the whole area of
    // `a`.
    if (a.rgba.size() != b.rgba.size()) d.pixelsOver += static_cast<int>(a.width * a.height);
    return d;
}

int PixelsUnlikeCorner(const TestFrame& frame) {
    int count = 0;
    // An empty frame never enters the loop, so its missing corner pixel is not read.
    for (size_t i = 0; i + 4 <= frame.rgba.size(); i += 4)
        if (!std::equal(&frame.rgba[i], &frame.rgba[i] + 3, frame.rgba.data())) ++count;
    return count;
}

// Both frames must hold CompareSize square pixels, as those from ReadSide do.
std::string SaveComparison(const std::string& name, const TestFrame& reference,
                           const TestFrame& layer) {
    TestFrame sheet;
    sheet.width = CompareSize * 3;
    sheet.height = CompareSize;
    // The 255 fill keeps the sheet opaque, as the loop writes only three channels.
    sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 255);
    for (int y = 0; y < CompareSize; ++y)
        for (int x = 0; x < CompareSize; ++x) {
            const size_t from = (static_cast<size_t>(y) * CompareSize + x) * 4;
            const size_t to = (static_cast<size_t>(y) * sheet.width + x) * 4;
            for (int c = 0; c < 3; ++c) {
                const int r = reference.rgba[from + c], l = layer.rgba[from + c];
                sheet.rgba[to + c] = static_cast<uint8_t>(r);
                sheet.rgba[to + CompareSize * 4 + c] = static_cast<uint8_t>(l);
                // Eightfold, so a difference of 3 shows as 24, and 32 or more as full 255.
                sheet.rgba[to + CompareSize * 8 + c] =
                    static_cast<uint8_t>(std::min(255, 8 * std::abs(r - l)));
            }
        }
    const std::string path = TestOutputPath("gles2-" + name + ".png");
    WriteTestFramePng(sheet, path);
    return path;
}
