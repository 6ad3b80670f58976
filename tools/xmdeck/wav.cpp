/*
 * Writes 16-bit PCM WAV files piece by piece and reads them back. StartWav puts down a header with
 * no data size, WriteWavFrames appends samples and counts their bytes, and FinishWav goes back to
 * write the header again with the final count. The first error stays in the WavFile's failed
 * field, which turns later writes into nothing until FinishWav reports it through errno. ReadWav
 * loads a whole file and walks its chunks.
 */
#include "tools/xmdeck/wav.h"

#include <cerrno>
#include <cstring>

namespace {

// Stores the low bytes of value, lowest first, whatever the machine's own byte order: 48000
// (0xBB80) in 4 bytes becomes 80 BB 00 00.
void PutWord(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The 44-byte header of a canonical PCM WAV file.
void MakeHeader(uint8_t* header, uint32_t framesPerSecond, uint16_t channels, uint32_t dataBytes) {
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    PutWord(header + 4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutWord(header + 16, 16, 4);
    PutWord(header + 20, 1, 2); // PCM
    PutWord(header + 22, channels, 2);
    PutWord(header + 24, framesPerSecond, 4);
    // Bytes per second; 48000 stereo frames of 2-byte samples make 192000.
    PutWord(header + 28, framesPerSecond * channels * 2, 4);
    PutWord(header + 32, channels * 2, 2);
    PutWord(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    PutWord(header + 40, dataBytes, 4);
}

} // namespace

int CreateWav(WavFile* wav, const char* path, uint32_t framesPerSecond, uint16_t channels) {
    // The file keeps its usual small buffer: the samples come in large
    // pieces, which it passes straight to the system rather than copying.
    return StartWav(wav, std::fopen(path, "wb"), framesPerSecond, channels);
}

// Returns 0 only for a null file. A header that could not be written still gives 1, and the error
// comes out in FinishWav.
int StartWav(WavFile* wav, FILE* file, uint32_t framesPerSecond, uint16_t channels) {
    wav->file = file;
    wav->framesPerSecond = framesPerSecond;
    wav->channels = channels;
    wav->dataBytes = 0;
    wav->failed = 0;
    if (!wav->file) return 0;
    uint8_t header[44];
    MakeHeader(header, framesPerSecond, channels, 0);
    if (std::fwrite(header, 1, sizeof header, wav->file) != sizeof header)
        wav->failed = errno ? errno : EIO;
    return 1;
}

void WriteWavFrames(WavFile* wav, const int16_t* samples, uint32_t frameCount, uint16_t channels) {
    if (wav->failed) return;
    size_t bytes = static_cast<size_t>(frameCount) * channels * 2;
    // The file keeps its data size in 32 bits; stop short of overflowing it.
    if (bytes > 0xFFFFFFFFu - 36 - wav->dataBytes) {
        // The piece is refused whole, not cut to fit.
        wav->failed = EFBIG;
        return;
    }
    if (std::fwrite(samples, 1, bytes, wav->file) != bytes) {
        wav->failed = errno ? errno : EIO;
        return;
    }
    wav->dataBytes += static_cast<uint32_t>(bytes);
}

int FinishWav(WavFile* wav) {
    if (!wav->file) return 0;
    // After a failure the header is left as StartWav wrote it, but the file is still closed below.
    if (!wav->failed) {
        uint8_t header[44];
        MakeHeader(header, wav->framesPerSecond, wav->channels, wav->dataBytes);
        if (std::fseek(wav->file, 0, SEEK_SET) != 0 ||
            std::fwrite(header, 1, sizeof header, wav->file) != sizeof header) {
            wav->failed = errno ? errno : EIO;
        }
    }
    // A full disk often shows only when the buffered data is flushed.
    if (std::fclose(wav->file) != 0 && !wav->failed) wav->failed = errno ? errno : EIO;
    wav->file = nullptr;
    if (wav->failed) {
        // Set again because fclose may have changed errno since the first error.
        errno = wav->failed;
        return 0;
    }
    return 1;
}

int WriteWavFile(const char* path, const int16_t* samples, uint64_t frameCount,
                 uint32_t framesPerSecond, uint16_t channels) {
    WavFile wav;
    if (!CreateWav(&wav, path, framesPerSecond, channels)) return 0;
    // In pieces, so that the 32-bit frame count of each write never wraps.
    constexpr uint32_t Piece = 1u << 20;
    // 2,500,000 frames go out as 1,048,576 twice and then 402,848; done then passes frameCount,
    // which ends the loop.
    for (uint64_t done = 0; done < frameCount && !wav.failed; done += Piece) {
        uint64_t left = frameCount - done;
        WriteWavFrames(&wav, samples + done * channels, left < Piece ? uint32_t(left) : Piece,
                       channels);
    }
    return FinishWav(&wav);
}

namespace {

uint32_t GetWord(const uint8_t* at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(at[i]) << (8 * i);
    return v;
}

} // namespace

// Returns 1 once a format chunk and a data chunk after it are found. On 0, content may already
// hold the format's fields.
int ReadWav(const char* path, WavContent* content) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return 0;
    // The chunks in turn; other players put more than the two we need in.
    bool haveFormat = false, haveData = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = GetWord(&bytes[at + 4], 4);
        // The loop condition keeps this subtraction from wrapping.
        if (size > bytes.size() - at - 8) return 0;
        const uint8_t* body = &bytes[at + 8];
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            if (GetWord(body, 2) != 1 || GetWord(body + 14, 2) != 16) return 0; // 16-bit PCM only
            content->channels = uint16_t(GetWord(body + 2, 2));
            content->framesPerSecond = GetWord(body + 4, 4);
            content->bitsPerSample = 16;
            haveFormat = true;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0 && haveFormat) {
            content->samples.resize(size / 2);
            // An odd last byte is half a sample and is dropped.
            std::memcpy(content->samples.data(), body, size & ~1u);
            haveData = true;
            // 36 is 12 + 8 + 16: the data chunk directly follows a 16-byte format chunk, and
            // nothing comes after the samples.
            content->canonical = at == 36 && GetWord(&bytes[4], 4) == 36 + size &&
                                 bytes.size() == 44 + uint64_t(size);
            break;
        }
        // Chunks start at even offsets, so a 5-byte body takes 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return haveFormat && haveData;
}
