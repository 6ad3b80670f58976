/*
 * Writes and reads RGBA pictures as PNG without a compression library, by using stored deflate
 * blocks. The writer builds the whole file in memory, from filtered rows to zlib stream to chunks,
 * before it opens the output. The reader undoes these steps in reverse and checks lengths before
 * it copies, so the two must change together. Both share Crc32, which guards each chunk.
 */
#include "tests/support/png_writer.h"

#include <algorithm>
#include <cstdio>

namespace {

// Table-driven CRC-32 with the reflected polynomial 0xEDB88320; the table is made on the first
// call. Inverting at both ends lets a caller pass an earlier result as crc to continue over more
// data.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool tableMade = false;
    if (!tableMade) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        tableMade = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v >> 24);
    out.push_back(v >> 16);
    out.push_back(v >> 8);
    out.push_back(v);
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    PutBigEndian(out, static_cast<uint32_t>(body.size()));
    // The checksum covers the type and the body but not the length, so its start is noted after
    // the length is written.
    size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBigEndian(out, Crc32(out.data() + typeAt, out.size() - typeAt));
}

} // namespace

bool WriteTestFramePng(const TestFrame& frame, const std::string& path) {
    // The exact size check is what lets the row copies below run without bounds checks.
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgba.size() != static_cast<size_t>(frame.width) * frame.height * 4)
        return false;

    // Filter byte 0 in front of every row, then the rows as stored deflate
    // blocks of at most 65535 bytes inside a zlib stream.
    size_t row = static_cast<size_t>(frame.width) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * frame.height);
    for (int y = 0; y < frame.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), frame.rgba.begin() + y * row, frame.rgba.begin() + (y + 1) * row);
    }
    // The zlib header read as one number, 0x7801 = 30721 = 31 * 991, is a multiple of 31 as the
    // format demands.
    std::vector<uint8_t> z = {0x78, 0x01};
    // Adler-32 of the unpacked bytes, filter bytes included and block headers not. The sums start
    // at 1 and 0, so a single zero byte gives a = 1, b = 1.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    do {
        // A 300 x 200 frame has 1201 * 200 = 240200 raw bytes: three blocks of 65535 and a last
        // one of 43595.
        size_t n = std::min<size_t>(65535, raw.size() - at);
        bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        // The block length goes low byte first, followed by its complement, unlike the big-endian
        // numbers elsewhere in the file.
        z.push_back(n & 0xFF);
        z.push_back(n >> 8);
        z.push_back(~n & 0xFF);
        z.push_back((~n >> 8) & 0xFF);
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    PutBigEndian(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, frame.width);
    PutBigEndian(header, frame.height);
    header.insert(header.end(),
                  {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter choice, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", {});

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Closing flushes buffered data and can fail by itself, for example on a full disk. It comes
    // first in the test so the file is closed even after a short write.
    return std::fclose(file) == 0 && written;
}

namespace {

uint32_t ReadBigEndian(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
           b[at + 3];
}

} // namespace

bool ReadTestFramePng(const std::string& path, TestFrame* frame) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::vector<uint8_t> png;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        png.insert(png.end(), buffer, buffer + n);
    std::fclose(file);

    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || !std::equal(signature, signature + 8, png.begin())) return false;
    std::vector<uint8_t> z;
    int width = 0, height = 0;
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = ReadBigEndian(png, at);
        // The 12 bytes are length, type and checksum. The sum is made in 64 bits so that a huge
        // length cannot wrap around and pass.
        if (at + 12 + uint64_t(length) > png.size()) return false;
        std::string type(png.begin() + at + 4, png.begin() + at + 8);
        if (Crc32(png.data() + at + 4, length + 4) != ReadBigEndian(png, at + 8 + length))
            return false;
        if (type == "IHDR") {
            // The body starts at at + 8, so these offsets are bit depth 8, colour type 6 (RGBA)
            // and interlace 0.
            if (length != 13 || png[at + 16] != 8 || png[at + 17] != 6 || png[at + 20] != 0)
                return false;
            width = int(ReadBigEndian(png, at + 8));
            height = int(ReadBigEndian(png, at + 12));
        } else if (type == "IDAT") {
            // The zlib stream may be split over several IDAT chunks, so their bodies are joined in
            // file order.
            z.insert(z.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        }
        at += 12 + length;
    }
    // The limit keeps the pixel data to at most 16384 * 16384 * 4 bytes, 1 GB; a header value too
    // big for int turns negative and is refused too.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || z.size() < 2) return false;
    std::vector<uint8_t> raw;
    // Skips the two-byte zlib header.
    size_t at = 2;
    for (bool last = false; !last;) {
        if (at + 5 > z.size() || (z[at] & 6) != 0) return false; // stored blocks only
        last = z[at] & 1;
        size_t length = z[at + 1] | (z[at + 2] << 8);
        if (at + 5 + length > z.size()) return false;
        raw.insert(raw.end(), z.begin() + at + 5, z.begin() + at + 5 + length);
        at += 5 + length;
    }
    size_t row = size_t(width) * 4;
    if (raw.size() != (row + 1) * height) return false;
    // Failures up to here leave *frame untouched; a non-zero filter byte found below returns false
    // after it has been changed.
    frame->width = width;
    frame->height = height;
    frame->rgba.resize(row * height);
    for (int y = 0; y < height; ++y) {
        if (raw[y * (row + 1)] != 0) return false; // no row filters
        std::copy_n(raw.begin() + y * (row + 1) + 1, row, frame->rgba.begin() + y * row);
    }
    return true;
}
