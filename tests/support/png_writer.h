#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One frame as read back with glReadPixels, rows top to bottom, 4 bytes per
// pixel (RGBA).
struct TestFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Writes a frame as an 8-bit RGBA PNG (stored, uncompressed deflate: no zlib
// needed). Returns false when the file cannot be written or the pixels do not
// fit the size.
bool WriteTestFramePng(const TestFrame& frame, const std::string& path);

// Reads back a PNG as written above (8-bit RGBA, stored deflate blocks, no
// row filters); false for anything else. For tests that look at the frames
// another process saved.
bool ReadTestFramePng(const std::string& path, TestFrame* frame);
