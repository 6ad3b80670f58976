// Texture creation through stb_image, making the textures SOIL makes for the
// same flags: the same sides, levels, formats, filters and wraps, and texels
// that differ only where two DXT1 encoders choose different blocks. The
// scaling and the mipmap levels follow SOIL's exactly (bilinear with the
// corners kept; each level the rounded mean of the level 0 texels under it);
// the DXT1 blocks are made here the way SOIL chooses them as far as its
// blocks show; pictures with alpha get stb_dxt's DXT5.
#include "platform/texture_image.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gl.h"
#include "stb_dxt.h"
#include "stb_image.h"

namespace {

bool DriverOffersS3tc() {
    // Asked once, with the first context; shared contexts have the same driver.
    static const bool offers = [] {
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        return extensions && std::strstr(extensions, "GL_EXT_texture_compression_s3tc") != nullptr;
    }();
    return offers;
}

// A picture as rows of pixels, first row first, 1 to 4 bytes a pixel.
struct Picture {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;
    unsigned char* At(int x, int y) { return &pixels[((size_t)y * width + x) * channels]; }
};

void FlipRows(Picture& picture) {
    size_t stride = (size_t)picture.width * picture.channels;
    std::vector<unsigned char> row(stride);
    for (int top = 0, bottom = picture.height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(row.data(), picture.At(0, top), stride);
        std::memcpy(picture.At(0, top), picture.At(0, bottom), stride);
        std::memcpy(picture.At(0, bottom), row.data(), stride);
    }
}

int PowerOfTwoAtLeast(int side) {
    int power = 1;
    while (power < side)
        power *= 2;
    return power;
}

// Bilinear resampling to new sides with the corner texels kept in the
// corners: texel x of the result samples the picture at x * (w - 1) / (W - 1).
Picture Resample(const Picture& from, int width, int height) {
    Picture to{width, height, from.channels,
               std::vector<unsigned char>((size_t)width * height * from.channels)};
    auto place = [](int i, int to, int from, int* low, int* high, float* weight) {
        float f = to > 1 ? (float)i * (float)(from - 1) / (float)(to - 1) : 0.0f;
        *low = (int)f;
        if (*low > from - 1) *low = from - 1;
        *high = *low + 1 < from ? *low + 1 : *low;
        *weight = f - (float)*low;
    };
    for (int y = 0; y < height; ++y) {
        int y0, y1;
        float wy;
        place(y, height, from.height, &y0, &y1, &wy);
        for (int x = 0; x < width; ++x) {
            int x0, x1;
            float wx;
            place(x, width, from.width, &x0, &x1, &wx);
            const unsigned char* p00 = &from.pixels[((size_t)y0 * from.width + x0) * from.channels];
            const unsigned char* p01 = &from.pixels[((size_t)y0 * from.width + x1) * from.channels];
            const unsigned char* p10 = &from.pixels[((size_t)y1 * from.width + x0) * from.channels];
            const unsigned char* p11 = &from.pixels[((size_t)y1 * from.width + x1) * from.channels];
            unsigned char* q = to.At(x, y);
            for (int c = 0; c < from.channels; ++c) {
                float top = p00[c] + (p01[c] - p00[c]) * wx,
                      bottom = p10[c] + (p11[c] - p10[c]) * wx;
                q[c] = (unsigned char)(top + (bottom - top) * wy + 0.5f);
            }
        }
    }
    return to;
}

// The sums of 2 x 2 texels of the level above, with the sides of the level
// (a side of 1 stays 1, the texels of a row or column summed in twos).
struct LevelSums {
    int width = 0, height = 0, channels = 0, count = 1; // count: texels of level 0 per texel
    std::vector<unsigned int> sums;
};

// The sums of the level below one of width x height texels of values (the
// picture's bytes, or the sums of a level made before).
template <typename Value>
LevelSums HalfSize(const Value* values, int width, int height, int channels, int count) {
    int sx = width > 1 ? 2 : 1, sy = height > 1 ? 2 : 1;
    LevelSums to{width / sx, height / sy, channels, count * sx * sy, {}};
    to.sums.assign((size_t)to.width * to.height * channels, 0);
    for (int y = 0; y < to.height; ++y)
        for (int dy = 0; dy < sy; ++dy) {
            const Value* row = &values[(size_t)(y * sy + dy) * width * channels];
            unsigned int* out = &to.sums[(size_t)y * to.width * channels];
            for (int x = 0; x < to.width; ++x)
                for (int dx = 0; dx < sx; ++dx)
                    for (int c = 0; c < channels; ++c)
                        out[x * channels + c] += row[(x * sx + dx) * channels + c];
        }
    return to;
}

LevelSums HalfSize(const Picture& picture) {
    return HalfSize(picture.pixels.data(), picture.width, picture.height, picture.channels, 1);
}

LevelSums HalfSize(const LevelSums& level) {
    return HalfSize(level.sums.data(), level.width, level.height, level.channels, level.count);
}

// Each texel of a mipmap level is the rounded mean of the block of level 0
// texels it covers (not of the level above, which would round twice).
Picture MeansOf(const LevelSums& level) {
    Picture picture{level.width, level.height, level.channels,
                    std::vector<unsigned char>(level.sums.size())};
    for (size_t i = 0; i < level.sums.size(); ++i)
        picture.pixels[i] =
            (unsigned char)((level.sums[i] + (unsigned)level.count / 2) / (unsigned)level.count);
    return picture;
}

// One colour channel to 5 or 6 bits: rounded to 8 bits first, then to the
// nearest step of the narrower scale.
int Quantize(float value, int top) {
    int byte = (int)std::floor(value + 0.5f);
    byte = byte < 0 ? 0 : (byte > 255 ? 255 : byte);
    return (byte * top + 127) / 255;
}

// A DXT1 block of 16 RGB texels: the two end colours are the block's
// extremes along its main axis of colour (the mean plus the farthest
// projections either way, the axis found by three power steps on the
// covariance from grey), each texel the nearest of the four colours the
// ends span, taken on the straight 0..255 scale of the end colours' steps.
void CompressBlock(const float (*texels)[3], unsigned char* block) {
    float mean[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            mean[c] += texels[i][c] / 16.0f;
    float cov[3][3] = {};
    for (int i = 0; i < 16; ++i)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                cov[a][b] += (texels[i][a] - mean[a]) * (texels[i][b] - mean[b]);
    float axis[3] = {1, 1, 1};
    for (int step = 0; step < 3; ++step) {
        float next[3];
        for (int a = 0; a < 3; ++a)
            next[a] = cov[a][0] * axis[0] + cov[a][1] * axis[1] + cov[a][2] * axis[2];
        float largest = 0;
        for (float v : next)
            largest = v > largest ? v : (-v > largest ? -v : largest);
        for (int a = 0; a < 3; ++a)
            axis[a] = largest > 0 ? next[a] / largest : next[a];
    }
    float norm = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
    float low = 0, high = 0;
    if (norm > 0) {
        for (int i = 0; i < 16; ++i) {
            float t = 0;
            for (int c = 0; c < 3; ++c)
                t += (texels[i][c] - mean[c]) * axis[c];
            t /= norm;
            low = i == 0 || t < low ? t : low;
            high = i == 0 || t > high ? t : high;
        }
    }
    auto endColour = [&](float t) {
        int r = Quantize(mean[0] + t * axis[0], 31), g = Quantize(mean[1] + t * axis[1], 63),
            b = Quantize(mean[2] + t * axis[2], 31);
        return (unsigned)((r << 11) | (g << 5) | b);
    };
    unsigned c0 = endColour(high), c1 = endColour(low);
    if (c0 < c1) std::swap(c0, c1);
    unsigned indices = 0;
    if (c0 != c1) {
        float palette[4][3];
        for (int k = 0; k < 2; ++k) {
            unsigned c = k == 0 ? c0 : c1;
            palette[k][0] = (float)((c >> 11) & 31) * 255.0f / 31.0f;
            palette[k][1] = (float)((c >> 5) & 63) * 255.0f / 63.0f;
            palette[k][2] = (float)(c & 31) * 255.0f / 31.0f;
        }
        for (int c = 0; c < 3; ++c) {
            palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
            palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
        }
        for (int i = 0; i < 16; ++i) {
            int best = 0;
            float bestDistance = 0;
            for (int k = 0; k < 4; ++k) {
                float distance = 0;
                for (int c = 0; c < 3; ++c)
                    distance += (texels[i][c] - palette[k][c]) * (texels[i][c] - palette[k][c]);
                if (k == 0 || distance < bestDistance) {
                    best = k;
                    bestDistance = distance;
                }
            }
            indices |= (unsigned)best << (2 * i);
        }
    }
    block[0] = (unsigned char)(c0 & 255);
    block[1] = (unsigned char)(c0 >> 8);
    block[2] = (unsigned char)(c1 & 255);
    block[3] = (unsigned char)(c1 >> 8);
    for (int k = 0; k < 4; ++k)
        block[4 + k] = (unsigned char)(indices >> (8 * k));
}

// The compressed blocks of a picture, rows of 4 x 4 texels from its first
// row, the edge texels repeated into blocks that reach past a side. Each block
// is gathered as 16 RGBA texels (grey copied into red, green and blue, opaque
// where the picture has no alpha) and handed to `encode` with the place of its
// `blockBytes` bytes.
template <typename Encode>
std::vector<unsigned char> CompressBlocks(const Picture& picture, size_t blockBytes,
                                          Encode encode) {
    int blocksX = (picture.width + 3) / 4, blocksY = (picture.height + 3) / 4;
    std::vector<unsigned char> blocks((size_t)blocksX * blocksY * blockBytes);
    bool grey = picture.channels < 3, alpha = picture.channels == 2 || picture.channels == 4;
    unsigned char rgba[64];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    int px = bx * 4 + x < picture.width ? bx * 4 + x : picture.width - 1;
                    int py = by * 4 + y < picture.height ? by * 4 + y : picture.height - 1;
                    const unsigned char* p =
                        &picture.pixels[((size_t)py * picture.width + px) * picture.channels];
                    unsigned char* q = &rgba[(y * 4 + x) * 4];
                    q[0] = p[0];
                    q[1] = grey ? p[0] : p[1];
                    q[2] = grey ? p[0] : p[2];
                    q[3] = alpha ? p[picture.channels - 1] : 255;
                }
            encode(rgba, &blocks[((size_t)by * blocksX + bx) * blockBytes]);
        }
    return blocks;
}

// DXT1 blocks of a picture without alpha.
std::vector<unsigned char> CompressDxt1(const Picture& picture) {
    return CompressBlocks(picture, 8, [](const unsigned char* rgba, unsigned char* block) {
        float texels[16][3];
        for (int i = 0; i < 16; ++i)
            for (int c = 0; c < 3; ++c)
                texels[i][c] = rgba[i * 4 + c];
        CompressBlock(texels, block);
    });
}

// DXT5 blocks of a picture with alpha, made by stb_dxt.
std::vector<unsigned char> CompressDxt5(const Picture& picture) {
    return CompressBlocks(picture, 16, [](const unsigned char* rgba, unsigned char* block) {
        stb_compress_dxt_block(block, rgba, 1, STB_DXT_NORMAL);
    });
}

void Upload(const Picture& picture, GLint level, bool compress) {
    bool alpha = picture.channels == 2 || picture.channels == 4;
    if (compress) {
        std::vector<unsigned char> blocks = alpha ? CompressDxt5(picture) : CompressDxt1(picture);
        glCompressedTexImage2D(
            GL_TEXTURE_2D, level,
            alpha ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
            picture.width, picture.height, 0, (GLsizei)blocks.size(), blocks.data());
        return;
    }
    static constexpr GLenum formats[5] = {0, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    glTexImage2D(GL_TEXTURE_2D, level, (GLint)formats[picture.channels], picture.width,
                 picture.height, 0, formats[picture.channels], GL_UNSIGNED_BYTE,
                 picture.pixels.data());
}

} // namespace

unsigned int CreateTextureImage(const unsigned char* bytes, unsigned int length, unsigned int name,
                                unsigned int flags) {
    Picture picture;
    unsigned char* decoded = bytes ? stbi_load_from_memory(bytes, (int)length, &picture.width,
                                                           &picture.height, &picture.channels, 0)
                                   : nullptr;
    if (!decoded) return 0;
    picture.pixels.assign(decoded,
                          decoded + (size_t)picture.width * picture.height * picture.channels);
    stbi_image_free(decoded);

    if (flags & TextureImageInvertY) FlipRows(picture);
    bool mipmaps = (flags & TextureImageMipmaps) != 0;
    if (mipmaps) {
        int width = PowerOfTwoAtLeast(picture.width), height = PowerOfTwoAtLeast(picture.height);
        // The level sums are 32 bits wide: 2^24 texels of 255 at most.
        if ((long long)width * height > (1LL << 24)) return 0;
        if (width != picture.width || height != picture.height)
            picture = Resample(picture, width, height);
    }
    bool compress = (flags & TextureImageCompressToDxt) && DriverOffersS3tc();

    GLint unpackAlignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (name == 0) glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    Upload(picture, 0, compress);
    if (mipmaps && (picture.width > 1 || picture.height > 1)) {
        LevelSums sums = HalfSize(picture);
        for (GLint level = 1;; ++level) {
            Upload(MeansOf(sums), level, compress);
            if (sums.width == 1 && sums.height == 1) break;
            sums = HalfSize(sums);
        }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    return name;
}
