// The sound device over whatever output the backend gives (common/backend.h):
// the backend table, the buffer bookkeeping, the looping buffer the output
// pulls from with its play cursor, and the silent stand-in.
//
// When the backend has no output (no audio driver on a headless machine) the
// silent device stands in: it reads nothing and derives its cursor from the
// wall clock, so the player's output thread still refills at the real rate.
#include "platform/sound.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>

#include "platform/common/backend.h"

struct SoundDevice {
    SoundOutput* output; // null: the silent stand-in
    uint32_t bytesPerSecond;
    uint32_t blockAlign;

    // Set while the output is locked or paused (no pull runs), read by the pulls.
    const uint8_t* data;
    uint32_t length;
    int looping;
    uint32_t readOffset; // pulls only

    // Bytes handed to the output since the buffer was started. Written by the
    // pulls, read by whoever polls the cursor; see the note in PullSoundBytes
    // on why both sides use read-modify-write here.
    std::atomic<uint32_t> played;
    std::atomic<int> playing;

    // Silent stand-in: when the buffer was started.
    std::chrono::steady_clock::time_point started;
};

void PullSoundBytes(SoundDevice* device, uint8_t* stream, uint32_t bytes) {
    // Acquire what the filling thread released at its last poll: the blocks it
    // rewrote after seeing the cursor leave them are complete before we read
    // them again on the next trip round the loop.
    device->played.load(std::memory_order_acquire);
    uint32_t wanted = bytes;
    uint32_t done = 0;
    if (device->playing.load(std::memory_order_relaxed) && device->data && device->length) {
        while (done < wanted) {
            if (device->readOffset >= device->length) {
                if (!device->looping) break;
                device->readOffset = 0;
            }
            uint32_t n = device->length - device->readOffset;
            if (n > wanted - done) n = wanted - done;
            std::memcpy(stream + done, device->data + device->readOffset, n);
            device->readOffset += n;
            done += n;
        }
    }
    if (done < wanted) std::memset(stream + done, 0, wanted - done);
    // Publish the new cursor only after the bytes have been copied: a block is
    // refilled once the cursor has left it, so it must really be read by then.
    if (done) device->played.fetch_add(done, std::memory_order_acq_rel);
}

namespace {

SoundDevice* OpenSystemDevice(const SoundFormat* format) {
    if (!format || format->channels == 0 || format->framesPerSecond == 0 ||
        format->bitsPerSample != 16 || format->blockAlign != format->channels * 2 ||
        format->bytesPerSecond != format->framesPerSecond * format->blockAlign) {
        return nullptr;
    }
    SoundDevice* device = new (std::nothrow) SoundDevice();
    if (!device) return nullptr;
    device->output = nullptr;
    device->bytesPerSecond = format->bytesPerSecond;
    device->blockAlign = format->blockAlign;
    device->data = nullptr;
    device->length = 0;
    device->looping = 0;
    device->readOffset = 0;
    device->played.store(0);
    device->playing.store(0);
    device->output = OpenSoundOutput(format, device);
    return device;
}

int PlaySystemDevice(SoundDevice* device, const void* data, uint32_t length, int looping) {
    if (device->playing.load(std::memory_order_relaxed)) return 0;
    if (device->output) LockSoundOutput(device->output);
    device->data = static_cast<const uint8_t*>(data);
    device->length = length;
    device->looping = looping;
    device->readOffset = 0;
    device->played.store(0, std::memory_order_relaxed);
    device->playing.store(1, std::memory_order_relaxed);
    device->started = std::chrono::steady_clock::now();
    if (device->output) {
        UnlockSoundOutput(device->output);
        ResumeSoundOutput(device->output);
    }
    return 1;
}

int GetSystemPosition(SoundDevice* device, uint32_t* bytesPlayed) {
    if (!device->playing.load(std::memory_order_relaxed)) {
        *bytesPlayed = 0;
        return 1;
    }
    if (device->output) {
        // A read-modify-write rather than a plain load: it releases this
        // thread's writes to the buffer so far to the next pull's acquire,
        // which is what makes refilling a block the cursor has left safe.
        *bytesPlayed = device->played.fetch_add(0, std::memory_order_acq_rel);
        return 1;
    }
    auto elapsed = std::chrono::steady_clock::now() - device->started;
    uint64_t ns = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    uint64_t bytes = ns * device->bytesPerSecond / 1000000000u;
    bytes -= bytes % device->blockAlign;
    if (!device->looping && bytes > device->length) bytes = device->length;
    *bytesPlayed = static_cast<uint32_t>(bytes);
    return 1;
}

void ResetSystemDevice(SoundDevice* device) {
    // Once the output is paused no pull runs and none will: the buffer is ours again.
    if (device->output) PauseSoundOutput(device->output);
    device->playing.store(0, std::memory_order_relaxed);
    device->data = nullptr;
    device->length = 0;
    device->readOffset = 0;
    device->played.store(0, std::memory_order_relaxed);
}

void CloseSystemDevice(SoundDevice* device) {
    if (device->output) CloseSoundOutput(device->output);
    delete device;
}

int IsSystemDeviceSilent(SoundDevice* device) {
    return device->output == nullptr;
}

const SoundBackend SystemBackend = {
    OpenSystemDevice,  PlaySystemDevice,  GetSystemPosition,
    ResetSystemDevice, CloseSystemDevice, IsSystemDeviceSilent,
};

#if defined(ALEFEST_SOUND_IN_PLACE)
const SoundBackend* const NativeBackend = InPlaceSoundBackend(&SystemBackend);
#else
const SoundBackend* const NativeBackend = &SystemBackend;
#endif

const SoundBackend* CurrentSoundBackend = NativeBackend;

} // namespace

void UseSoundBackend(const SoundBackend* backend) {
    CurrentSoundBackend = backend ? backend : NativeBackend;
}

const SoundBackend* SystemSoundBackend() {
    return NativeBackend;
}

SoundDevice* OpenSoundDevice(const SoundFormat* format) {
    return CurrentSoundBackend->open(format);
}

int PrepareSoundBuffer(SoundDevice* device, SoundBuffer* buffer) {
    if (!device || !buffer || !buffer->data || buffer->length == 0) return 0;
    buffer->prepared = 1;
    return 1;
}

int PlaySoundBuffer(SoundDevice* device, SoundBuffer* buffer) {
    if (!device || !buffer || !buffer->prepared || !buffer->data || buffer->length == 0) return 0;
    return CurrentSoundBackend->play(device, buffer->data, buffer->length, buffer->looping);
}

int GetSoundPosition(SoundDevice* device, uint32_t* bytesPlayed) {
    if (!device || !bytesPlayed) return 0;
    return CurrentSoundBackend->position(device, bytesPlayed);
}

void ResetSoundDevice(SoundDevice* device) {
    if (device) CurrentSoundBackend->reset(device);
}

int UnprepareSoundBuffer(SoundDevice* device, SoundBuffer* buffer) {
    if (!device || !buffer) return 0;
    buffer->prepared = 0;
    return 1;
}

void CloseSoundDevice(SoundDevice* device) {
    if (!device) return;
    CurrentSoundBackend->reset(device);
    CurrentSoundBackend->close(device);
}

int IsSilentSoundDevice(SoundDevice* device) {
    return device ? CurrentSoundBackend->silent(device) : 0;
}
