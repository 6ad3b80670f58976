#pragma once
// Two rendering contexts in one test process, each on a small hidden window
// of its own: Mesa's OpenGL 1.1 (a compatibility-profile context) as the
// reference, and an OpenGL ES 2 context under the show's layer. The same
// drawing code, compiled once against each, runs in both and the frames are
// read back and compared.
#include <string>

#include "tests/support/png_writer.h"

constexpr int CompareSize = 128;

enum class Side { Reference, Layer };

// Opens both contexts on first use (x11 on a display, else SDL's offscreen
// driver) and makes the one of `side` current; false, with a reason in
// TwoContextsError, when either cannot be made.
bool UseContext(Side side);
const std::string& TwoContextsError();

// Reads the colour of the current context's whole window (CompareSize
// square), rows top to bottom; through the layer on the layer's side.
TestFrame ReadSide(Side side);

// How two frames differ: the pixels where some channel differs by more than
// `tolerance`, and the largest difference of any channel anywhere.
struct FrameDifference {
    int pixelsOver = 0;
    int largest = 0;
};
FrameDifference CompareFrames(const TestFrame& a, const TestFrame& b, int tolerance);

// The number of pixels that are not the colour of pixel (0, 0): a frame
// where the scene drew nothing has none.
int PixelsUnlikeCorner(const TestFrame& frame);

// Writes reference, layer and an amplified difference side by side for
// review; returns the path.
std::string SaveComparison(const std::string& name, const TestFrame& reference,
                           const TestFrame& layer);
