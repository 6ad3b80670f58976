// SDL2 backend of the sound device. SDL pulls audio through a callback on its
// own thread; the callback copies from the looping buffer and counts the bytes
// it has handed out, which is the play cursor the player polls.
//
// When SDL cannot give us an output (no audio driver on a headless machine) a
// silent device stands in: it reads nothing and derives its cursor from the
// wall clock, so the player's output thread still refills at the real rate.
//
// SDL itself is loaded the first time a device is opened, not when the
// program starts: a program that only renders to files (xmdeck --wav, the
// tests of the player) then never pays for loading SDL and the fifty
// libraries behind it, which costs more than rendering a short song. A
// program that links SDL already (the demo) gets the copy it has loaded.
#include "platform/sound.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

struct SoundDevice {
    SDL_AudioDeviceID id;  // 0: the silent stand-in
    uint32_t bytesPerSecond;
    uint32_t blockAlign;

    // Set while the device is paused (no callback runs), read by the callback.
    const uint8_t* data;
    uint32_t length;
    int looping;
    uint32_t readOffset;  // callback only

    // Bytes handed to the output since the buffer was started. Written by the
    // callback, read by whoever polls the cursor; see the note in the
    // callback on why both sides use read-modify-write here.
    std::atomic<uint32_t> played;
    std::atomic<int> playing;

    // Silent stand-in: when the buffer was started.
    std::chrono::steady_clock::time_point started;
};

namespace {

// The SDL routines the device uses, looked up once in the loaded library.
struct SdlAudioCalls {
    decltype(&SDL_InitSubSystem) initSubSystem;
    decltype(&SDL_QuitSubSystem) quitSubSystem;
    decltype(&SDL_OpenAudioDevice) openAudioDevice;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice;
    decltype(&SDL_LockAudioDevice) lockAudioDevice;
    decltype(&SDL_UnlockAudioDevice) unlockAudioDevice;
};

// Null when SDL cannot be loaded: every device is then the silent one.
const SdlAudioCalls* LoadSdlAudio() {
    static SdlAudioCalls calls;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        // The library is never unloaded: its threads may outlive any device.
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        auto find = [library](auto& routine, const char* name) {
            routine = reinterpret_cast<std::remove_reference_t<decltype(routine)>>(dlsym(library, name));
            return routine != nullptr;
        };
        loaded = find(calls.initSubSystem, "SDL_InitSubSystem") &&
                 find(calls.quitSubSystem, "SDL_QuitSubSystem") &&
                 find(calls.openAudioDevice, "SDL_OpenAudioDevice") &&
                 find(calls.closeAudioDevice, "SDL_CloseAudioDevice") &&
                 find(calls.pauseAudioDevice, "SDL_PauseAudioDevice") &&
                 find(calls.lockAudioDevice, "SDL_LockAudioDevice") &&
                 find(calls.unlockAudioDevice, "SDL_UnlockAudioDevice");
    });
    return loaded ? &calls : nullptr;
}

void FillFromBuffer(void* userdata, Uint8* stream, int len) {
    SoundDevice* device = static_cast<SoundDevice*>(userdata);
    // Acquire what the filling thread released at its last poll: the blocks it
    // rewrote after seeing the cursor leave them are complete before we read
    // them again on the next trip round the loop.
    device->played.load(std::memory_order_acquire);
    uint32_t wanted = static_cast<uint32_t>(len);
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

SoundDevice* OpenSdlDevice(const SoundFormat* format) {
    if (!format || format->channels == 0 || format->framesPerSecond == 0 ||
        format->bitsPerSample != 16 || format->blockAlign != format->channels * 2 ||
        format->bytesPerSecond != format->framesPerSecond * format->blockAlign) {
        return nullptr;
    }
    SoundDevice* device = new (std::nothrow) SoundDevice();
    if (!device) return nullptr;
    device->id = 0;
    device->bytesPerSecond = format->bytesPerSecond;
    device->blockAlign = format->blockAlign;
    device->data = nullptr;
    device->length = 0;
    device->looping = 0;
    device->readOffset = 0;
    device->played.store(0);
    device->playing.store(0);

    const SdlAudioCalls* sdl = LoadSdlAudio();
    if (sdl && sdl->initSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want;
        std::memset(&want, 0, sizeof want);
        want.freq = static_cast<int>(format->framesPerSecond);
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(format->channels);
        // One player block per callback: the cursor then moves in steps no
        // coarser than the player's own blocks.
        want.samples = 1024;
        want.callback = FillFromBuffer;
        want.userdata = device;
        SDL_AudioSpec have;
        // SDL converts whatever the hardware wants; the callback always sees
        // exactly the format we asked for.
        device->id = sdl->openAudioDevice(nullptr, 0, &want, &have, 0);
        if (device->id == 0) sdl->quitSubSystem(SDL_INIT_AUDIO);
    }
    return device;
}

int PlaySdlDevice(SoundDevice* device, const void* data, uint32_t length, int looping) {
    if (device->playing.load(std::memory_order_relaxed)) return 0;
    if (device->id) LoadSdlAudio()->lockAudioDevice(device->id);
    device->data = static_cast<const uint8_t*>(data);
    device->length = length;
    device->looping = looping;
    device->readOffset = 0;
    device->played.store(0, std::memory_order_relaxed);
    device->playing.store(1, std::memory_order_relaxed);
    device->started = std::chrono::steady_clock::now();
    if (device->id) {
        LoadSdlAudio()->unlockAudioDevice(device->id);
        LoadSdlAudio()->pauseAudioDevice(device->id, 0);
    }
    return 1;
}

int GetSdlPosition(SoundDevice* device, uint32_t* bytesPlayed) {
    if (!device->playing.load(std::memory_order_relaxed)) {
        *bytesPlayed = 0;
        return 1;
    }
    if (device->id) {
        // A read-modify-write rather than a plain load: it releases this
        // thread's writes to the buffer so far to the callback's next acquire,
        // which is what makes refilling a block the cursor has left safe.
        *bytesPlayed = device->played.fetch_add(0, std::memory_order_acq_rel);
        return 1;
    }
    auto elapsed = std::chrono::steady_clock::now() - device->started;
    uint64_t ns = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    uint64_t bytes = ns * device->bytesPerSecond / 1000000000u;
    bytes -= bytes % device->blockAlign;
    if (!device->looping && bytes > device->length) bytes = device->length;
    *bytesPlayed = static_cast<uint32_t>(bytes);
    return 1;
}

void ResetSdlDevice(SoundDevice* device) {
    // Pausing takes SDL's device lock, so once it returns the callback has
    // finished and will not run again: the buffer is ours again.
    if (device->id) LoadSdlAudio()->pauseAudioDevice(device->id, 1);
    device->playing.store(0, std::memory_order_relaxed);
    device->data = nullptr;
    device->length = 0;
    device->readOffset = 0;
    device->played.store(0, std::memory_order_relaxed);
}

void CloseSdlDevice(SoundDevice* device) {
    if (device->id) {
        LoadSdlAudio()->closeAudioDevice(device->id);
        LoadSdlAudio()->quitSubSystem(SDL_INIT_AUDIO);
    }
    delete device;
}

int IsSdlDeviceSilent(SoundDevice* device) { return device->id == 0; }

const SoundBackend SdlSoundBackend = {
    OpenSdlDevice, PlaySdlDevice, GetSdlPosition, ResetSdlDevice, CloseSdlDevice, IsSdlDeviceSilent,
};

const SoundBackend* CurrentSoundBackend = &SdlSoundBackend;

}  // namespace

void UseSoundBackend(const SoundBackend* backend) {
    CurrentSoundBackend = backend ? backend : &SdlSoundBackend;
}

const SoundBackend* SystemSoundBackend() { return &SdlSoundBackend; }

SoundDevice* OpenSoundDevice(const SoundFormat* format) { return CurrentSoundBackend->open(format); }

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

int IsSilentSoundDevice(SoundDevice* device) { return device ? CurrentSoundBackend->silent(device) : 0; }
