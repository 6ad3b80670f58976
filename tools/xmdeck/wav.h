// A minimal WAV writer and reader: 16-bit PCM, the sizes filled in when the
// file is finished. xmdeck writes its renders with it, and the tests write
// and read theirs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct WavFile {
    FILE* file;
    uint32_t framesPerSecond;
    uint16_t channels;
    uint32_t dataBytes;
    int failed; // a write went wrong; Finish reports it
};

// Creates the file and writes a header for the given format. Returns 0 and
// leaves errno set when the file cannot be created.
int CreateWav(WavFile* wav, const char* path, uint32_t framesPerSecond, uint16_t channels);

// The same on a file already open for writing, which the WavFile then owns
// (FinishWav closes it). Returns 0 when file is null.
int StartWav(WavFile* wav, FILE* file, uint32_t framesPerSecond, uint16_t channels);

// Appends interleaved 16-bit samples (little-endian, as the player makes them).
void WriteWavFrames(WavFile* wav, const int16_t* samples, uint32_t frameCount, uint16_t channels);

// Writes the final sizes and closes the file. Returns 1 when every write
// succeeded; otherwise 0 with errno describing the failure.
int FinishWav(WavFile* wav);

// The whole file at once: interleaved 16-bit samples. Returns 1 on success,
// else 0 with errno set.
int WriteWavFile(const char* path, const int16_t* samples, uint64_t frameCount,
                 uint32_t framesPerSecond, uint16_t channels);

// A 16-bit PCM WAV file.
struct WavContent {
    uint32_t framesPerSecond = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;
    std::vector<int16_t> samples; // interleaved
    // The 44-byte layout WriteWav makes, its sizes agreeing with the length.
    bool canonical = false;
};

// Reads the format and the data of a 16-bit PCM WAV file, passing over any
// other chunks. Returns 0 for anything else, or a chunk that runs past the
// end of the file.
int ReadWav(const char* path, WavContent* content);
