#pragma once
// What a backend gives the portable half of the platform layer (common/),
// besides the services of platform/*.h that it implements outright. Only the
// platform layer includes this.
#include <cstdint>

#include "platform/render_context.h"
#include "platform/sound.h"

// The system's tick, which common/tick.cpp hands out unless a TickSource has
// taken its place: milliseconds since the program started, in steps of
// 1000/64 ms, and a wait until that count has moved past `startTick` (as
// TickHasMovedPast tells) that sleeps rather than spins.
uint32_t ReadSystemTick();
void WaitForSystemTickPast(uint32_t startTick);

// The system's sound output, pulling its audio. The sound device of
// common/sound.cpp keeps the looping buffer, the play cursor and the silent
// stand-in; the backend opens the output and, on whatever thread the system
// wants audio from, hands each stretch it needs to PullSoundBytes.
struct SoundOutput;

// Opens the default output for `format` (checked already: 16-bit samples,
// interleaved channels) with pulls for `device`, paused. Null when the system
// has no output to give; the device is then the silent stand-in.
SoundOutput* OpenSoundOutput(const SoundFormat* format, SoundDevice* device);
// Between these two no pull runs, so the device can change what it plays.
void LockSoundOutput(SoundOutput* output);
void UnlockSoundOutput(SoundOutput* output);
// Starts pulling, or stops it: once PauseSoundOutput has returned, no pull
// runs until the next ResumeSoundOutput.
void ResumeSoundOutput(SoundOutput* output);
void PauseSoundOutput(SoundOutput* output);
void CloseSoundOutput(SoundOutput* output);

// A system that plays the looping buffer where it lies and keeps a play
// cursor of its own (Windows' waveOut with its looping header) needs no
// pulls: its backend builds common/sound.cpp with ALEFEST_SOUND_IN_PLACE and
// gives its own device table here, which becomes the system's. `pulled` is
// this file's device, which, as such a backend opens no SoundOutput, is the
// silent stand-in: the table opens that when the system has no output.
const SoundBackend* InPlaceSoundBackend(const SoundBackend* pulled);

// Fills `bytes` bytes at `stream` with what the device plays next, silence
// where it has nothing to play, and moves its play cursor on by the bytes it
// took from the buffer. For the backend's pulls only.
void PullSoundBytes(SoundDevice* device, uint8_t* stream, uint32_t bytes);

// Whether a surface made now is to keep an alpha channel (SetSurfacesKeepAlpha).
bool SurfacesKeepAlpha();

// Shows the back buffer; SwapDeviceBuffers calls it unless a swap hook is set.
void SwapNativeBuffers(DeviceContext deviceContext);
