/*
 * Writes a PCM WAV as a stream whose length is unknown until the end. CreateWav puts down a header
 * with a data size of zero, WriteWavFrames appends samples and adds up their bytes, and FinishWav
 * goes back to overwrite the header with the real sizes. The first error sticks in failed, turns
 * later writes into no-ops and is reported by FinishWav.
 */
#include "tools/xmplay/wav.h"

#include <cerrno>
#include <cstring>

namespace {

void PutWord(uint8_t* at, uint32_t value, int bytes) {
    // Lowest byte first, as RIFF requires, whatever the byte order of the machine.
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The 44-byte header of a canonical PCM WAV file.
void MakeHeader(uint8_t* header, uint32_t framesPerSecond, uint16_t channels, uint32_t dataBytes) {
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk start, so it is the 44 header bytes less 8,
    // plus the data.
    PutWord(header + 4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutWord(header + 16, 16, 4);
    PutWord(header + 20, 1, 2);  // PCM
    PutWord(header + 22, channels, 2);
    PutWord(header + 24, framesPerSecond, 4);
    PutWord(header + 28, framesPerSecond * channels * 2, 4);
    PutWord(header + 32, channels * 2, 2);
    PutWord(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    PutWord(header + 40, dataBytes, 4);
}

}  // namespace

int CreateWav(WavFile* wav, const char* path, uint32_t framesPerSecond, uint16_t channels) {
    wav->file = std::fopen(path, "wb");
    wav->framesPerSecond = framesPerSecond;
    wav->channels = channels;
    wav->dataBytes = 0;
    wav->failed = 0;
    if (!wav->file) return 0;
    uint8_t header[44];
    MakeHeader(header, framesPerSecond, channels, 0);
    // A failed header write still returns 1 with the file open, so FinishWav must be called to
    // close it and report the error.
    if (std::fwrite(header, 1, sizeof header, wav->file) != sizeof header) wav->failed = errno ? errno : EIO;
    return 1;
}

void WriteWavFrames(WavFile* wav, const int16_t* samples, uint32_t frameCount, uint16_t channels) {
    if (wav->failed) return;
    size_t bytes = static_cast<size_t>(frameCount) * channels * 2;
    // The file keeps its data size in 32 bits; stop short of overflowing it.
    if (bytes > 0xFFFFFFFFu - 36 - wav->dataBytes) {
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
    if (!wav->failed) {
        uint8_t header[44];
        MakeHeader(header, wav->framesPerSecond, wav->channels, wav->dataBytes);
        if (std::fseek(wav->file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, wav->file) != sizeof header) {
            wav->failed = errno ? errno : EIO;
        }
    }
    // A full disk often shows only when the buffered data is flushed.
    if (std::fclose(wav->file) != 0 && !wav->failed) wav->failed = errno ? errno : EIO;
    wav->file = nullptr;
    // errno is set again here because fclose may have changed it since the first failure.
    if (wav->failed) {
        errno = wav->failed;
        return 0;
    }
    return 1;
}
