// SDL2 output of the sound device (common/sound.cpp keeps the buffer and the
// cursor). SDL pulls audio through a callback on its own thread; the callback
// hands every stretch SDL wants to the device.
//
// SDL itself is loaded the first time a device is opened, not when the
// program starts: a program that only renders to files (xmdeck --wav, the
// tests of the player) then never pays for loading SDL and the fifty
// libraries behind it, which costs more than rendering a short song. A
// program that links SDL already (the demo) gets the copy it has loaded.
#include <SDL.h>
#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include "platform/common/backend.h"

struct SoundOutput {
    SDL_AudioDeviceID id;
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
            routine =
                reinterpret_cast<std::remove_reference_t<decltype(routine)>>(dlsym(library, name));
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

void PullForSdl(void* userdata, Uint8* stream, int len) {
    PullSoundBytes(static_cast<SoundDevice*>(userdata), stream, static_cast<uint32_t>(len));
}

} // namespace

SoundOutput* OpenSoundOutput(const SoundFormat* format, SoundDevice* device) {
    const SdlAudioCalls* sdl = LoadSdlAudio();
    if (!sdl || sdl->initSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want;
    std::memset(&want, 0, sizeof want);
    want.freq = static_cast<int>(format->framesPerSecond);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format->channels);
    // One player block per callback: the cursor then moves in steps no
    // coarser than the player's own blocks.
    want.samples = 1024;
    want.callback = PullForSdl;
    want.userdata = device;
    SDL_AudioSpec have;
    // SDL converts whatever the hardware wants; the callback always sees
    // exactly the format we asked for. The device starts paused.
    SDL_AudioDeviceID id = sdl->openAudioDevice(nullptr, 0, &want, &have, 0);
    SoundOutput* output = id ? new (std::nothrow) SoundOutput{id} : nullptr;
    if (!output) {
        if (id) sdl->closeAudioDevice(id);
        sdl->quitSubSystem(SDL_INIT_AUDIO);
    }
    return output;
}

void LockSoundOutput(SoundOutput* output) {
    LoadSdlAudio()->lockAudioDevice(output->id);
}

void UnlockSoundOutput(SoundOutput* output) {
    LoadSdlAudio()->unlockAudioDevice(output->id);
}

void ResumeSoundOutput(SoundOutput* output) {
    LoadSdlAudio()->pauseAudioDevice(output->id, 0);
}

// Pausing takes SDL's device lock, so once it returns the callback has
// finished and will not run again until the device is resumed.
void PauseSoundOutput(SoundOutput* output) {
    LoadSdlAudio()->pauseAudioDevice(output->id, 1);
}

void CloseSoundOutput(SoundOutput* output) {
    LoadSdlAudio()->closeAudioDevice(output->id);
    LoadSdlAudio()->quitSubSystem(SDL_INIT_AUDIO);
    delete output;
}
