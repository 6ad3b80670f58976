// The entry points past OpenGL 1.1 as a system whose library stops at 1.1
// sees them: fetched from the current context through the platform's loader.
#define ALEFEST_FETCH_GL_ENTRY_POINTS
#include "platform/gl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/gl_test_context.h"

namespace {

// Two DXT1 blocks side by side (an 8 x 4 picture): both colours of the first
// are red, so every index gives red; the second is green and blue, and every
// index is 1, its second colour: blue.
const uint8_t TwoBlocks[16] = {
    0x00, 0xF8, 0x00, 0xF8, 0x00, 0x00, 0x00, 0x00, // red 0xF800 twice, indices 0
    0xE0, 0x07, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55, // green 0x07E0, blue 0x001F, indices 1
};

bool HasS3tc() {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, "GL_EXT_texture_compression_s3tc");
}

TEST(GlEntryPoints, FetchedRoutinesUploadAndReadBackACompressedTexture) {
    ASSERT_TRUE(OpenTestGlContext(64, 64)) << TestGlContextError();
    if (!HasS3tc()) GTEST_SKIP() << "the driver offers no S3TC";
    EXPECT_NE(FindGlEntryPoint("glGetString"), nullptr);
    EXPECT_EQ(FindGlEntryPoint(nullptr), nullptr);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8, 4, 0,
                           sizeof TwoBlocks, TwoBlocks);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    GLint compressed = 0, format = 0, size = 0, width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(compressed, GL_TRUE);
    EXPECT_EQ(format, GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    EXPECT_EQ(size, int(sizeof TwoBlocks));
    EXPECT_EQ(width, 8);

    // The blocks come back as they went in...
    uint8_t blocks[sizeof TwoBlocks] = {};
    glGetCompressedTexImage(GL_TEXTURE_2D, 0, blocks);
    EXPECT_EQ(std::memcmp(blocks, TwoBlocks, sizeof blocks), 0);

    // ...and decode to red on the left, blue on the right.
    std::vector<uint8_t> texels(8 * 4 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint8_t* t = &texels[(y * 8 + x) * 3];
            uint32_t rgb = uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
            EXPECT_EQ(rgb, x < 4 ? 0xFF0000u : 0x0000FFu) << "texel " << x << ", " << y;
        }
    }
    glDeleteTextures(1, &texture);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
