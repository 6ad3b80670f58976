// The sound device: one output that plays a single buffer in an endless loop
// and reports how many bytes of it have been played so far.
//
// The player fills the buffer once, hands it over once and from then on only
// polls the play cursor, refilling the part the device has just left behind.
// There are no per-block calls and no callbacks into the player.
//
// The routines go through a table of backend functions so that another
// backend (a recorder that advances the cursor on a virtual clock, or a test
// double) can replace the real device without the player noticing.
#pragma once

#include <cstdint>

// The output format. The player always asks for PCM, 2 channels, 48,000
// frames per second, 16 bits per sample (4 bytes per frame).
struct SoundFormat {
    uint16_t channels;
    uint32_t framesPerSecond;
    uint32_t bytesPerSecond;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
};

// A buffer handed to the device. With looping set it plays forever: once its
// last byte has gone out the device starts again at the first.
struct SoundBuffer {
    void* data;
    uint32_t length;  // bytes
    uint8_t looping;  // 1: play it in an endless loop
    uint8_t prepared; // set by PrepareSoundBuffer, cleared by UnprepareSoundBuffer
};

// Opaque device handle.
struct SoundDevice;

// Opens the default output for the format. When no real output can be had
// (a machine without sound, a missing driver) a silent device is opened that
// consumes audio at the real-time rate of the format, so whatever follows the
// play cursor still runs at the right speed. Returns null only when even that
// is impossible (a format the device cannot play).
SoundDevice* OpenSoundDevice(const SoundFormat* format);

// Marks the buffer as ready for the device. Returns 1 on success.
int PrepareSoundBuffer(SoundDevice* device, SoundBuffer* buffer);

// Starts playing a prepared buffer. The device reads the buffer's memory while
// it plays, so the memory must stay valid until ResetSoundDevice. Returns 1 on
// success, 0 when the device is null, the buffer is not prepared, empty, or
// another buffer is already playing.
int PlaySoundBuffer(SoundDevice* device, SoundBuffer* buffer);

// Bytes of audio played since the buffer was started; counts on across the
// loop (the count wraps at 2^32). Writes the count and returns 1, or returns 0
// for a null device and leaves the count untouched.
int GetSoundPosition(SoundDevice* device, uint32_t* bytesPlayed);

// Stops playing at once and forgets the buffer; the cursor goes back to 0.
// Once this returns the device no longer touches the buffer's memory.
void ResetSoundDevice(SoundDevice* device);

// Clears the buffer's prepared mark; call it after ResetSoundDevice. Returns 1.
int UnprepareSoundBuffer(SoundDevice* device, SoundBuffer* buffer);

// Stops and closes the device. A null device is ignored.
void CloseSoundDevice(SoundDevice* device);

// Whether the device is the silent stand-in (1) or a real output (0).
int IsSilentSoundDevice(SoundDevice* device);

// The backend table. A replacement backend owns its device handles; the
// routines above only check the buffer bookkeeping and forward the calls.
struct SoundBackend {
    SoundDevice* (*open)(const SoundFormat* format);
    // Start looping (looping = 1) or playing once the given memory.
    int (*play)(SoundDevice* device, const void* data, uint32_t length, int looping);
    int (*position)(SoundDevice* device, uint32_t* bytesPlayed);
    void (*reset)(SoundDevice* device);
    void (*close)(SoundDevice* device);
    int (*silent)(SoundDevice* device);
};

// Replaces the backend for devices opened from now on; null restores the
// built-in one. Not to be called while a device is open.
void UseSoundBackend(const SoundBackend* backend);

// The built-in backend (the system's sound output, or the silent stand-in),
// for a replacement that wraps it.
const SoundBackend* SystemSoundBackend();
