#include "platform/render_context.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <dlfcn.h>
// GoogleTest before Xlib (SDL_syswm.h brings it in): Xlib's macros (None,
// Bool...) would clash with it.
#include <gtest/gtest.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <string>

#include "tests/support/test_window.h"

namespace {

intptr_t PlainProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

PixelFormatRequest DemoRequest() {
    PixelFormatRequest r = {};
    r.size = 40;
    r.version = 1;
    r.flags = PixelFormatDrawToWindow | PixelFormatSupportOpenGL | PixelFormatDoubleBuffer;
    r.pixelType = PixelTypeRgba;
    r.colorBits = 32;
    r.depthBits = 16;
    r.layerType = LayerMainPlane;
    return r;
}

class RenderContextService : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(OpenTestWindow({"alefesttest", true, PlainProcedure}, "context test", 640, 480,
                                   &window, &why))
            << why;
        deviceContext = GetDeviceContext(window);
    }
    void TearDown() override {
        SetSwapHook(nullptr);
        MakeRenderContextCurrent(nullptr, nullptr);
        if (renderContext) DeleteRenderContext(renderContext);
        if (window) DestroyPopupWindow(window);
    }
    WindowHandle window = nullptr;
    DeviceContext deviceContext = nullptr;
    RenderContext renderContext = nullptr;
};

TEST_F(RenderContextService, ChoosesTheOfferedFormatOnlyForRequestsItMeets) {
    struct Case {
        const char* what;
        void (*change)(PixelFormatRequest&);
        int expected;
    };
    const Case cases[] = {
        {"the demo's request", [](PixelFormatRequest&) {}, 1},
        {"less depth", [](PixelFormatRequest& r) { r.depthBits = 0; }, 1},
        {"24 depth bits", [](PixelFormatRequest& r) { r.depthBits = 24; }, 1},
        {"single-buffered is served double",
         [](PixelFormatRequest& r) { r.flags &= ~PixelFormatDoubleBuffer; }, 1},
        {"32 depth bits", [](PixelFormatRequest& r) { r.depthBits = 32; }, 0},
        {"alpha bits", [](PixelFormatRequest& r) { r.alphaBits = 8; }, 0},
        {"stencil bits", [](PixelFormatRequest& r) { r.stencilBits = 8; }, 0},
        {"accumulation bits", [](PixelFormatRequest& r) { r.accumBits = 32; }, 0},
        {"no OpenGL", [](PixelFormatRequest& r) { r.flags &= ~PixelFormatSupportOpenGL; }, 0},
        {"not for a window", [](PixelFormatRequest& r) { r.flags &= ~PixelFormatDrawToWindow; }, 0},
        {"colour index", [](PixelFormatRequest& r) { r.pixelType = 1; }, 0},
        {"48 colour bits", [](PixelFormatRequest& r) { r.colorBits = 48; }, 0},
    };
    for (const Case& c : cases) {
        PixelFormatRequest r = DemoRequest();
        c.change(r);
        EXPECT_EQ(ChoosePixelFormatIndex(deviceContext, &r), c.expected) << c.what;
    }
    EXPECT_EQ(GetDeviceContext(window), deviceContext) << "the window owns one device context";
}

TEST_F(RenderContextService, NeedsAFormatBeforeAContextAndTakesItOnce) {
    PixelFormatRequest r = DemoRequest();
    EXPECT_EQ(CreateRenderContext(deviceContext), nullptr) << "no format yet";
    EXPECT_FALSE(ApplyPixelFormat(deviceContext, 0, &r));
    EXPECT_FALSE(ApplyPixelFormat(deviceContext, 2, &r));
    EXPECT_TRUE(ApplyPixelFormat(deviceContext, ChoosePixelFormatIndex(deviceContext, &r), &r));
    EXPECT_FALSE(ApplyPixelFormat(deviceContext, 1, &r)) << "a surface's format is set once";
    renderContext = CreateRenderContext(deviceContext);
    ASSERT_NE(renderContext, nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr) << "creating does not make it current";
}

int Swaps = 0;
DeviceContext SwappedContext = nullptr;
void CountSwap(DeviceContext dc) {
    ++Swaps;
    SwappedContext = dc;
}

TEST_F(RenderContextService, MakesACurrentDoubleBufferedContextWhoseSwapsCanBeWatched) {
    PixelFormatRequest r = DemoRequest();
    ASSERT_TRUE(ApplyPixelFormat(deviceContext, ChoosePixelFormatIndex(deviceContext, &r), &r));
    renderContext = CreateRenderContext(deviceContext);
    ASSERT_NE(renderContext, nullptr);
    ASSERT_TRUE(MakeRenderContextCurrent(deviceContext, renderContext));
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);

    GLint red = 0, green = 0, blue = 0, depth = 0, viewport[4] = {};
    GLboolean doubleBuffered = GL_FALSE;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(red + green + blue, 24);
    EXPECT_GE(depth, 16);
    EXPECT_EQ(doubleBuffered, GL_TRUE);
    EXPECT_EQ(viewport[2], 640) << "the viewport is the window's size";
    EXPECT_EQ(viewport[3], 480);
    // Compatibility profile: the fixed-function calls of OpenGL 1.1 work.
    glMatrixMode(GL_MODELVIEW);
    glPushAttrib(0xFFFFF);
    glPopAttrib();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    SetSwapHook(CountSwap);
    SwapDeviceBuffers(deviceContext);
    EXPECT_EQ(Swaps, 1);
    EXPECT_EQ(SwappedContext, deviceContext);

    EXPECT_TRUE(MakeRenderContextCurrent(nullptr, nullptr));
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

// A recorder asks for an alpha channel the show never uses, so that frames
// read back as BGRA come out of the surface as they lie; the request for the
// pixel format still refuses alpha, and the surfaces made afterwards (the
// show's window and the contexts on it) have it until it is turned off.
TEST(SurfacesKeepingAlpha, HaveItOnlyWhileAskedAndReadBackAsCleared) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        SetSurfacesKeepAlpha(keep);
        WindowHandle window = nullptr;
        std::string why;
        ASSERT_TRUE(OpenTestWindow({"alefesttest", true, PlainProcedure}, "alpha test", 64, 48,
                                   &window, &why))
            << why;
        DeviceContext deviceContext = GetDeviceContext(window);
        PixelFormatRequest r = DemoRequest();
        PixelFormatRequest withAlpha = r;
        withAlpha.alphaBits = 8;
        EXPECT_EQ(ChoosePixelFormatIndex(deviceContext, &withAlpha), 0);
        ASSERT_TRUE(ApplyPixelFormat(deviceContext, ChoosePixelFormatIndex(deviceContext, &r), &r));
        RenderContext renderContext = CreateRenderContext(deviceContext);
        SetSurfacesKeepAlpha(false);
        ASSERT_NE(renderContext, nullptr);
        ASSERT_TRUE(MakeRenderContextCurrent(deviceContext, renderContext));
        GLint alpha = -1;
        glGetIntegerv(GL_ALPHA_BITS, &alpha);
        EXPECT_EQ(alpha, keep ? 8 : 0);
        glClearColor(0.2f, 0.4f, 0.6f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned char pixel[4] = {};
        glReadPixels(3, 3, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 153);
        EXPECT_EQ(pixel[1], 102);
        EXPECT_EQ(pixel[2], 51);
        EXPECT_EQ(pixel[3], keep ? 128 : 255);
        MakeRenderContextCurrent(nullptr, nullptr);
        DeleteRenderContext(renderContext);
        DestroyPopupWindow(window);
    }
}

// Another program may destroy the window while the show runs. After each
// swap the GL driver asks the X server for the window's size again, and for
// a window that is gone that request fails: the size it then hands the
// driver must be none at all, not what the driver's variables held before
// (a driver that sizes its buffers from those writes far past them). The
// program's swaps and clears go on until the close is taken, and the
// context is deleted after them.
TEST_F(RenderContextService,
       AWindowDestroyedFromOutsideHasNoSizeForTheDriverAndTheContextEndsQuietly) {
    PixelFormatRequest r = DemoRequest();
    ASSERT_TRUE(ApplyPixelFormat(deviceContext, ChoosePixelFormatIndex(deviceContext, &r), &r));
    renderContext = CreateRenderContext(deviceContext);
    ASSERT_NE(renderContext, nullptr);
    ASSERT_TRUE(MakeRenderContextCurrent(deviceContext, renderContext));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapDeviceBuffers(deviceContext);
    glFinish();

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(SDL_GL_GetCurrentWindow(), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, info.info.x11.window);
    XSync(other, False);
    XCloseDisplay(other);

    // The function a driver loaded at run time gets under that name.
    using Query = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned int*, unsigned int*,
                             unsigned int*, unsigned int*);
    auto query = reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "XGetGeometry"));
    ASSERT_NE(query, nullptr);
    Window root = 12345;
    int x = -7, y = -7;
    unsigned int width = 0x55AA55AAu, height = 0x55AAu, border = 9, depth = 9;
    EXPECT_EQ(query(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height,
                    &border, &depth),
              0);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(root, Window(0));
    EXPECT_EQ(border + depth, 0u);

    for (int frame = 0; frame < 4; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SwapDeviceBuffers(deviceContext);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_TRUE(MakeRenderContextCurrent(nullptr, nullptr));
    DeleteRenderContext(renderContext);
    renderContext = nullptr;
    DestroyPopupWindow(window);
    window = nullptr;
}

} // namespace
