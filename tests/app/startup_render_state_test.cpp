/*
 * Checks the OpenGL state that SetStartupRenderState leaves behind, using a live context in a
 * window on an X display. The fixture opens the window and makes its context; the test first
 * plants textures, clear values and buffer contents, makes the one call, then reads the result
 * back with GL queries and pixel reads. All of that state lives in the context, so what is planted
 * before the call decides what the later checks can prove.
 */
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/demo_window.h"
#include "app/frame_loop.h"
#include "tests/support/x_display.h"

namespace {

class StartupRenderState : public ::testing::Test {
  protected:
    // Each step needs the one before it: display, window class, window, context. A failed ASSERT
    // here ends set-up, and GoogleTest then skips the test body, so no GL call runs without a
    // context.
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(EnsureXDisplay(&why)) << why;
        WindowClass demoClass = {DemoClassName, true, DemoWindowProc};
        ASSERT_TRUE(RegisterWindowClass(&demoClass)) << WindowServiceError();
        window =
            CreatePopupWindow(DemoClassName, DemoWindowTitle, DemoWindowWidth, DemoWindowHeight);
        ASSERT_NE(window, nullptr);
        ShowWindowMaximised(window);
        context = CreateRenderingContext(window);
        ASSERT_NE(context.renderContext, nullptr);
    }
    WindowHandle window = nullptr;
    RenderingContext context = {};
};

// For names with a single value only, since there is room for one integer. A name that GL rejects
// leaves v at 0 and raises an error flag, which a later glGetError check picks up.
GLint Integer(GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

TEST_F(StartupRenderState, IsWhatEveryFrameStartsFrom) {
    // The demo's context: 8 bits of red, green and blue, 16 or more of depth,
    // double-buffered, the viewport the window's whole surface.
    EXPECT_EQ(Integer(GL_RED_BITS) + Integer(GL_GREEN_BITS) + Integer(GL_BLUE_BITS), 24);
    EXPECT_GE(Integer(GL_DEPTH_BITS), 16);
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_EQ(doubleBuffered, GL_TRUE);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], DemoWindowWidth); // no window manager here to maximise it
    EXPECT_EQ(viewport[3], DemoWindowHeight);

    // Start-up leaves pictures behind: two textures with clamped edges, the
    // second one still bound; and a white colour buffer over a near depth.
    GLuint textures[2];
    glGenTextures(2, textures);
    for (GLuint t : textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    }
    glClearColor(1, 1, 1, 1);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // These are the values the call's own clear should pick up. Had it cleared after setting the
    // show's colour, red and blue would read about 26 each instead of 0.
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);

    SetStartupRenderState();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    struct Switch {
        GLenum cap;
        bool on;
        const char* name;
    };
    const Switch switches[] = {
        {GL_BLEND, true, "blend"},
        {GL_TEXTURE_2D, true, "texture 2D"},
        {GL_DEPTH_TEST, false, "depth test"},
        {GL_LIGHTING, false, "lighting"},
        {GL_FOG, false, "fog"},
        {GL_CULL_FACE, false, "face culling"},
    };
    for (const Switch& s : switches)
        EXPECT_EQ(glIsEnabled(s.cap), s.on ? GL_TRUE : GL_FALSE) << s.name;

    struct Value {
        GLenum name;
        GLint expected;
        const char* what;
    };
    const Value values[] = {
        {GL_BLEND_SRC, GL_SRC_ALPHA, "blend source"},
        {GL_BLEND_DST, GL_ONE, "blend destination"},
        {GL_MATRIX_MODE, GL_PROJECTION, "current matrix"},
        {GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST, "perspective hint"},
        {GL_DEPTH_WRITEMASK, GL_FALSE, "depth writes"},
        {GL_SHADE_MODEL, GL_SMOOTH, "shading"},
        {GL_FOG_MODE, GL_EXP, "fog mode"},
        {GL_TEXTURE_BINDING_2D, GLint(textures[1]), "bound texture"},
    };
    for (const Value& v : values)
        EXPECT_EQ(Integer(v.name), v.expected) << v.what;
    // The environment mode belongs to the texture unit and has its own query, so it can't go in
    // the table above.
    GLint environment = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
    EXPECT_EQ(environment, GL_MODULATE);

    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.1f);
    EXPECT_FLOAT_EQ(clear[1], 0.0f);
    EXPECT_FLOAT_EQ(clear[2], 0.1f);
    EXPECT_FLOAT_EQ(clear[3], 0.9f);

    // 100 degrees vertically, 4/3, near 1, far 1000, on the identity.
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const double f = 1.0 / std::tan(50.0 * M_PI / 180.0);
    // Column by column, as GL stores it. f is the cotangent of half the angle, about 0.839, so the
    // first element is about 0.629; elements 10 and 14 are (far + near) / (near - far) and 2 * far
    // * near / (near - far).
    const double expected[16] = {
        f / (4.0 / 3.0), 0, 0, 0, 0, f, 0, 0, 0, 0, -1001.0 / 999.0, -1, 0, 0, -2000.0 / 999.0, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(projection[i], expected[i], 1e-6) << "element " << i;
    GLdouble modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0 : 0.0) << "modelview " << i;

    // Repeat wrapping went to the bound texture only.
    GLint wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(wrapS, GL_REPEAT);
    EXPECT_EQ(wrapT, GL_REPEAT);
    // Wrap modes are kept per texture object. This replaces the binding, so the checks on the
    // second texture have to come first.
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    EXPECT_EQ(wrapS, GL_CLAMP);

    // Both buffers were cleared (with the clear values in force before the
    // show's clear colour was set).
    unsigned char pixel[4] = {255, 255, 255, 255};
    glReadPixels(100, 100, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
    GLfloat depth = 0;
    // A depth clear obeys the depth write mask, so 1.0 instead of the planted 0.25 also shows that
    // the clear came before depth writes were switched off.
    glReadPixels(100, 100, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_FLOAT_EQ(depth, 1.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
