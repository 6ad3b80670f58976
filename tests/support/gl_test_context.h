#pragma once
// A real OpenGL context for tests, without a visible display.
//
// OpenTestGlContext makes a compatibility-profile context of the demo's shape
// (RGBA 8-8-8, 16 depth bits, double-buffered, 1024 x 768 unless told) and
// makes it current on the calling thread: a hidden window on the X display
// the test runs under when there is one, else SDL's offscreen video driver
// (EGL over Mesa's software renderer, single-buffered: reads see the drawing
// at once). Opening it again while open returns the same context with its
// default framebuffer cleared to black.
#include <cstdint>
#include <string>

#include "tests/support/png_writer.h"

constexpr int TestFrameWidth = 1024;
constexpr int TestFrameHeight = 768;

// Returns false (and a reason through TestGlContextError) when no context can be made.
bool OpenTestGlContext(int width = TestFrameWidth, int height = TestFrameHeight);
void CloseTestGlContext();
const std::string& TestGlContextError();

// The SDL video driver the context runs on ("offscreen" or "x11"), empty when closed.
std::string TestGlContextDriver();

// Shows the back buffer (for tests of code that swaps).
void SwapTestGlBuffers();

// Reads the current read buffer (the back buffer unless changed) of the
// context: the whole frame, or width x height from the lower left corner.
TestFrame ReadTestFrame(int width = TestFrameWidth, int height = TestFrameHeight);

// Pixel (x, y) counted from the top left, as 0xRRGGBBAA.
uint32_t TestFramePixel(const TestFrame& frame, int x, int y);

// Where tests put pictures for review: $ALEFEST_TEST_OUTPUT or
// <build>/test-output/, created on first use; returns dir + "/" + name.
std::string TestOutputPath(const std::string& name);
