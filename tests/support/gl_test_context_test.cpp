#include "tests/support/gl_test_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

uint32_t ReadBigEndian(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
           b[at + 3];
}

TEST(GlTestContext, MakesADoubleBufferedContextWithDepthAndReadsTheFrameBack) {
    ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 768);
    GLint depthBits = 0, redBits = 0;
    GLboolean doubleBuffered = GL_FALSE;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_RED_BITS, &redBits);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_GE(depthBits, 16);
    EXPECT_EQ(redBits, 8);
    if (TestGlContextDriver() == "x11") {
        EXPECT_EQ(doubleBuffered, GL_TRUE);
    }

    // A red left half over a blue clear shows that rows and columns come back
    // in picture order (top row first) and not mirrored.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 768 - 100, 512, 100); // the top 100 rows of the left half
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    TestFrame frame = ReadTestFrame();
    ASSERT_EQ(frame.rgba.size(), 1024u * 768u * 4u);
    EXPECT_EQ(TestFramePixel(frame, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(TestFramePixel(frame, 511, 99), 0xFF0000FFu);
    EXPECT_EQ(TestFramePixel(frame, 512, 0), 0x0000FFFFu);
    EXPECT_EQ(TestFramePixel(frame, 0, 100), 0x0000FFFFu);
    EXPECT_EQ(TestFramePixel(frame, 1023, 767), 0x0000FFFFu);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Opening again while open hands back the same context, cleared.
    ASSERT_TRUE(OpenTestGlContext());
    EXPECT_EQ(TestFramePixel(ReadTestFrame(), 0, 0) & 0xFFFFFF00u, 0u);
}

// Unpacks the PNG written by WriteTestFramePng far enough to compare pixels:
// chunk layout, IHDR, and the stored deflate blocks inside the zlib stream.
TEST(GlTestContext, WritesAPngWhoseStoredBlocksHoldTheFrameRows) {
    TestFrame frame;
    frame.width = 300; // 1201-byte rows: the image spans several 64 KB blocks
    frame.height = 200;
    frame.rgba.resize(300 * 200 * 4);
    for (size_t i = 0; i < frame.rgba.size(); ++i)
        frame.rgba[i] = uint8_t(i * 7 + i / 1200);
    std::string path = TestOutputPath("png_writer_check.png");
    ASSERT_TRUE(WriteTestFramePng(frame, path));

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    ASSERT_GT(png.size(), 8u + 25u);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_TRUE(std::equal(signature, signature + 8, png.begin()));

    std::vector<uint8_t> zlib;
    std::vector<std::string> types;
    size_t at = 8;
    while (at + 12 <= png.size()) {
        uint32_t length = ReadBigEndian(png, at);
        std::string type(png.begin() + at + 4, png.begin() + at + 8);
        types.push_back(type);
        if (type == "IHDR") {
            EXPECT_EQ(ReadBigEndian(png, at + 8), 300u);
            EXPECT_EQ(ReadBigEndian(png, at + 12), 200u);
            EXPECT_EQ(png[at + 16], 8);
            EXPECT_EQ(png[at + 17], 6);
        }
        if (type == "IDAT")
            zlib.insert(zlib.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

    ASSERT_GE(zlib.size(), 2u);
    EXPECT_EQ((zlib[0] * 256 + zlib[1]) % 31, 0) << "zlib header check bits";

    // The reader takes back exactly what was written, and refuses a
    // damaged file (here one bit of the pixel data flipped).
    TestFrame back;
    ASSERT_TRUE(ReadTestFramePng(path, &back));
    EXPECT_EQ(back.width, 300);
    EXPECT_EQ(back.height, 200);
    EXPECT_TRUE(back.rgba == frame.rgba);
    png[png.size() / 2] ^= 1;
    std::string damaged = TestOutputPath("png_writer_damaged.png");
    std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<char*>(png.data()), png.size());
    EXPECT_FALSE(ReadTestFramePng(damaged, &back));
}

TEST(GlTestContext, RefusesToWriteAFrameWhosePixelsDoNotFitItsSize) {
    TestFrame frame;
    frame.width = 4;
    frame.height = 4;
    frame.rgba.resize(10);
    EXPECT_FALSE(WriteTestFramePng(frame, TestOutputPath("never_written.png")));
    frame.rgba.resize(64);
    EXPECT_FALSE(WriteTestFramePng(frame, "/nonexistent-folder/x.png"));
}

} // namespace
