// A minimal WAV writer: 16-bit PCM, the sizes filled in when the file is
// finished.
#pragma once

#include <cstdint>
#include <cstdio>

struct WavFile {
    FILE* file;
    uint32_t framesPerSecond;
    uint16_t channels;
    uint32_t dataBytes;
    int failed;  // a write went wrong; Finish reports it
};

// Creates the file and writes a header for the given format. Returns 0 and
// leaves errno set when the file cannot be created.
int CreateWav(WavFile* wav, const char* path, uint32_t framesPerSecond, uint16_t channels);

// Appends interleaved 16-bit samples (little-endian, as the player makes them).
void WriteWavFrames(WavFile* wav, const int16_t* samples, uint32_t frameCount, uint16_t channels);

// Writes the final sizes and closes the file. Returns 1 when every write
// succeeded; otherwise 0 with errno describing the failure.
int FinishWav(WavFile* wav);
