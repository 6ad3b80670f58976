#pragma once
// The recording's file, through FFmpeg's libraries: H.264 (yuv420p, CRF 18)
// and AAC, or FFV1 (RGB) and FLAC for a lossless check, in the container the
// output's name asks for. It is written into a work file the caller has
// made (see output_files.h), which gets the output's name only once the whole
// run has succeeded, so that an interrupted or failed run never leaves a
// file that looks like a good recording.
#include <cstdint>
#include <string>

struct VideoFileSettings {
    std::string path;     // the finished file's name: it picks the container, and errors name it
    std::string workPath; // the file written meanwhile (it exists, and is emptied)
    bool lossless;        // FFV1 + FLAC instead of H.264 + AAC
    int framesPerSecond;  // 64, 60, 50 or 30
    int width, height;
};

// Creates the file and opens both encoders. On failure says why in `error`
// (one line, without the program's name).
bool OpenVideoFile(const VideoFileSettings& settings, std::string* error);

// Conversion, encoding and writing run on a thread of their own, so that
// the next frame is drawn meanwhile. Pictures go through a few buffers:
// take one, fill it, hand it over.
//
// A buffer for one picture as glReadPixels gives it with GL_BGRA: rows
// bottom to top, 4 bytes a pixel, tightly packed. Waits while every buffer
// is still being encoded.
uint8_t* TakePictureBuffer();
// Queues the filled buffer as the next picture. False (with the reason) once
// the encoding thread has failed; the recording should then end.
bool WriteVideoPicture(uint8_t* bgraBottomUp, std::string* error);

// Interleaved 16-bit stereo at 48 kHz, appended to the audio track (copied).
bool WriteAudioSamples(const int16_t* samples, size_t frames, std::string* error);

// Drains the encoders, writes the container's index and closes the work
// file, checking that all of it was written.
bool FinishVideoFile(std::string* error);

// Stops the encoding and closes the work file, leaving it to the caller to remove.
void AbandonVideoFile();

// Seconds the encoding thread spent in colour conversion and in the encoders
// and the muxer; they overlap the drawing. And the seconds the caller waited
// for a free picture buffer.
double VideoConversionSeconds();
double VideoEncodingSeconds();
double VideoQueueWaitSeconds();

// Writes an RGB picture (rows top to bottom, 3 bytes a pixel) as a PNG file
// through FFmpeg's PNG encoder, to `path`; errors call the file `name`.
bool WritePngFile(const std::string& path, const std::string& name, const uint8_t* rgb, int width,
                  int height, std::string* error);
