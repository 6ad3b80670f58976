// DXT1, DXT3 and DXT5 blocks decoded to RGBA texels, for contexts that take
// no compressed textures and for reading textures back.
#include <cstring>
#include <vector>

#include "gles2/layer_state.h"

namespace layer {

namespace {

// Turns 4x4 texel blocks into tightly packed RGBA rows, in the same row order as the blocks. For
// each block, DecodeDxt has Colors565 build a four-entry palette from two packed endpoint colours,
// fills sixteen alpha values where the format stores them, then picks a palette entry per texel by
// a two-bit index. No state outlives a call, and each block decodes independently of the others.
void Colors565(const unsigned char* block, bool fourColors, unsigned char colors[4][4]) {
    unsigned c[2] = {static_cast<unsigned>(block[0] | block[1] << 8),
                     static_cast<unsigned>(block[2] | block[3] << 8)};
    for (int i = 0; i < 2; ++i) {
        unsigned r = c[i] >> 11 & 31, g = c[i] >> 5 & 63, b = c[i] & 31;
        // Copying the top bits into the empty low bits stretches the range fully: 31 becomes 248 |
        // 7 = 255, where a shift alone would stop at 248.
        colors[i][0] = static_cast<unsigned char>(r << 3 | r >> 2);
        colors[i][1] = static_cast<unsigned char>(g << 2 | g >> 4);
        colors[i][2] = static_cast<unsigned char>(b << 3 | b >> 2);
        colors[i][3] = 255;
    }
    for (int k = 0; k < 3; ++k) {
        // The order of the packed endpoints selects the mode, so they are compared as raw 16-bit
        // values; equal endpoints give three colours.
        if (fourColors || c[0] > c[1]) {
            colors[2][k] = static_cast<unsigned char>((2 * colors[0][k] + colors[1][k]) / 3);
            colors[3][k] = static_cast<unsigned char>((colors[0][k] + 2 * colors[1][k]) / 3);
        } else {
            colors[2][k] = static_cast<unsigned char>((colors[0][k] + colors[1][k]) / 2);
            colors[3][k] = 0;
        }
    }
    colors[2][3] = 255;
    // In a three-colour block the fourth is black, and transparent where
    // the format has alpha.
    colors[3][3] = (fourColors || c[0] > c[1]) ? 255 : 0;
}

} // namespace

std::vector<unsigned char> DecodeDxt(GLenum format, int width, int height,
                                     const unsigned char* blocks, size_t size) {
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0);
    const bool dxt1 =
        format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    const size_t blockBytes = dxt1 ? 8 : 16;
    // Rounds up, so a width of 5 takes two blocks per row.
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    // Too little data yields a full-sized image of zeros, not a partial decode; surplus bytes are
    // ignored.
    if (size < static_cast<size_t>(blocksX) * blocksY * blockBytes) return rgba;
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx) {
            const unsigned char* block =
                blocks + (static_cast<size_t>(by) * blocksX + bx) * blockBytes;
            const unsigned char* colorBlock = dxt1 ? block : block + 8;
            unsigned char colors[4][4];
            // DXT3 and DXT5 always use four colours.
            Colors565(colorBlock, !dxt1, colors);
            unsigned char alpha[16];
            for (int i = 0; i < 16; ++i)
                alpha[i] = 255;
            if (format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT) {
                for (int i = 0; i < 16; ++i) {
                    // The low nibble comes first: byte 0 holds texel 0 in its low half and texel 1
                    // in its high half. Multiplying by 17 maps 15 to 255.
                    int nibble = block[i / 2] >> (4 * (i % 2)) & 15;
                    alpha[i] = static_cast<unsigned char>(nibble * 17);
                }
            } else if (format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT) {
                unsigned a0 = block[0], a1 = block[1];
                unsigned char table[8] = {static_cast<unsigned char>(a0),
                                          static_cast<unsigned char>(a1)};
                // Endpoint order again picks the mode: with 255 and 0, entry 2 is 6 * 255 / 7 =
                // 218; otherwise four blends leave room for exact 0 and 255.
                if (a0 > a1) {
                    for (int k = 2; k < 8; ++k)
                        table[k] = static_cast<unsigned char>(((8 - k) * a0 + (k - 1) * a1) / 7);
                } else {
                    for (int k = 2; k < 6; ++k)
                        table[k] = static_cast<unsigned char>(((6 - k) * a0 + (k - 1) * a1) / 5);
                    table[6] = 0;
                    table[7] = 255;
                }
                // The 3-bit indices straddle bytes (texel 2 uses bits 6 to 8), so all 48 bits are
                // gathered first, lowest byte first.
                uint64_t bits = 0;
                for (int i = 0; i < 6; ++i)
                    bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
                for (int i = 0; i < 16; ++i)
                    alpha[i] = table[bits >> (3 * i) & 7];
            }
            uint32_t indices =
                static_cast<uint32_t>(colorBlock[4] | colorBlock[5] << 8 | colorBlock[6] << 16 |
                                      static_cast<uint32_t>(colorBlock[7]) << 24);
            for (int i = 0; i < 16; ++i) {
                int x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Edge blocks are stored whole; texels beyond the image must be dropped or they
                // would land in the next row or past the buffer.
                if (x >= width || y >= height) continue;
                const unsigned char* color = colors[indices >> (2 * i) & 3];
                unsigned char* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                std::memcpy(out, color, 3);
                if (format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT)
                    out[3] = color[3];
                else if (dxt1)
                    out[3] = 255;
                else
                    out[3] = alpha[i];
                if (format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT && color[3] == 0)
                    out[0] = out[1] = out[2] = 0;
            }
        }
    return rgba;
}

} // namespace layer
