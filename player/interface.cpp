// The player's outside: the operations the program calls, the sound-device
// set-up and the output thread that keeps the device's looping buffer full.
//
// The device plays one buffer of 16 blocks in an endless loop. The output
// thread polls the play cursor every 5 ms and refills each block as soon as
// the device has left it, so mixing runs a whole buffer (about a third of a
// second) ahead of what is heard. The position ring delays the published song
// position by the same amount: the read index moves once per block mixed, so
// it follows the block being played.
//
// Nothing here locks. Every value the two threads share is one atomic word or
// byte with a single writer (see playback.h); the device and the heap are
// touched only while no output thread runs, or by the output thread itself
// when a one-time song ends.
#include "player/interface.h"

#include <atomic>
#include <cstring>

#include "platform/sleep.h"
#include "platform/sound.h"
#include "platform/thread.h"
#include "player/offline.h"
#include "player/playback.h"
#include "player/sequencer.h"

namespace {

const SoundFormat OutputFormat = {2, MixRate, MixRate * 4, 4, 16};

constexpr uint32_t OutputBlockBytes = sizeof(OutputBlock);
static_assert(OutputBlockBytes == 4096, "the block of the play cursor is bytes >> 12");
static_assert(sizeof OutputBuffer == 65536);

SoundDevice* Device = nullptr;
SoundBuffer OutputHeader = {};
ThreadHandle* OutputThreadHandle = nullptr;

// A copy of the module's name, written only on the caller's thread. The
// output thread clears ModuleTitle itself when a one-time song ends, so the
// title handed out is this copy, valid while Playing says so.
char TitleCopy[24] = {};
std::atomic<uint8_t> Playing{0};

// 2 dB steps: T[i] = round(32768 x 10^((i - 25) / 10)) for i = 1..25, and a
// faint 1 for step 0 so that the lowest step is not silence.
const uint32_t VolumeTable[26] = {1,    130,  164,  207,  260,  328,   413,   519,   654,
                                  823,  1036, 1305, 1642, 2068, 2603,  3277,  4125,  5193,
                                  6538, 8231, 10362, 13045, 16423, 20675, 26029, 32768};

void OutputThread(void*) {
    uint32_t bytesPlayed = 0;
    for (;;) {
        // A failing query keeps the last cursor: the thread then just waits.
        GetSoundPosition(Device, &bytesPlayed);
        uint32_t playing = (bytesPlayed >> 12) % OutputBlockCount;
        for (;;) {
            SleepMilliseconds(5);
            if (StopRequest.load(std::memory_order_acquire)) return;
            if (MixIndex == playing) break;
            // One store, so a reader never sees an index of 16.
            if (!Paused.load(std::memory_order_relaxed)) {
                uint32_t next = (PositionReadIndex.load(std::memory_order_relaxed) + 1) % OutputBlockCount;
                PositionReadIndex.store(next, std::memory_order_release);
            }
            // At the end of a one-time song MixBlock has torn everything down.
            if (!MixBlock()) return;
        }
    }
}

// What StopModule does once the thread is gone: the device, the song and its heap go.
void CleanUp() {
    ReleasePlayback();
    Playing.store(0, std::memory_order_release);
}

}  // namespace

// The device's teardown, handed to the playback state while a device is
// open; it runs on the thread that tears the playback down: the caller's at
// a stop or a failed start, the output thread's at the end of a PlayOnce
// song.
static void CloseOutputDevice() {
    if (Device == nullptr) return;
    SoundDevice* device = Device;
    Device = nullptr;
    // Reset first: once it returns the device no longer reads the buffer.
    ResetSoundDevice(device);
    UnprepareSoundBuffer(device, &OutputHeader);
    CloseSoundDevice(device);
    Playing.store(0, std::memory_order_release);
}

int PlayModule(const void* source, uintptr_t sizeOrModule, uint32_t flags) {
    StopModule();
    if (source == nullptr) return 0;

    // Reader, flags, default volume, heap and loader, exactly as for
    // rendering without a device.
    // Playing to the song's end is for rendering: the device plays one-time
    // songs as PlayOnce has them.
    if (!LoadOfflineModule(source, sizeOrModule, flags & ~PlayToSongEnd)) {
        CleanUp();
        return 0;
    }
    std::memcpy(TitleCopy, Song.title, sizeof TitleCopy);
    TitleCopy[sizeof TitleCopy - 1] = 0;

    // The device's result is not examined here: one that did not open makes
    // playing the buffer fail below.
    Device = OpenSoundDevice(&OutputFormat);
    ReleaseOutputDevice = CloseOutputDevice;
    OutputHeader.data = OutputBuffer;
    OutputHeader.length = sizeof OutputBuffer;
    OutputHeader.looping = 1;
    OutputHeader.prepared = 0;
    PrepareSoundBuffer(Device, &OutputHeader);

    // The whole buffer is mixed before the device starts; the mix index goes
    // round to 0 again. A one-time song that ends in here has already been
    // released by MixBlock.
    MixIndex = 0;
    for (uint32_t i = 0; i < OutputBlockCount; ++i) {
        if (!MixBlock()) {
            CleanUp();
            return 0;
        }
    }
    PositionReadIndex.store(0, std::memory_order_release);

    StopRequest.store(0, std::memory_order_release);
    Playing.store(1, std::memory_order_release);
    if (!PlaySoundBuffer(Device, &OutputHeader)) {
        CleanUp();
        return 0;
    }
    OutputThreadHandle = StartThread(OutputThread, nullptr);
    if (OutputThreadHandle == nullptr) {
        CleanUp();
        return 0;
    }
    // Best effort: without the privilege the thread keeps normal priority.
    SetThreadTimeCritical(OutputThreadHandle);
    return 1;
}

void StopModule() {
    // The handle is kept even when a one-time song has ended the thread on
    // its own, so that it is always waited for here before anything it used
    // is touched again.
    if (OutputThreadHandle != nullptr) {
        StopRequest.store(1, std::memory_order_release);
        WaitForThread(OutputThreadHandle);
        CloseThread(OutputThreadHandle);
        OutputThreadHandle = nullptr;
    }
    // ReleasePlayback also sets the mix index to 0 and closes the device
    // (through ReleaseOutputDevice); it is harmless when nothing is loaded.
    CleanUp();
}

void PauseModule() { Paused.store(1, std::memory_order_relaxed); }

void ResumeModule() { Paused.store(0, std::memory_order_relaxed); }

uint32_t GetMusicPosition() {
    uint32_t slot = PositionReadIndex.load(std::memory_order_acquire) % OutputBlockCount;
    return PositionRing[slot].position.load(std::memory_order_relaxed);
}

SongPosition GetSongPosition() { return UnpackSongPosition(GetMusicPosition()); }

uint32_t GetOutputLevels() {
    uint32_t slot = PositionReadIndex.load(std::memory_order_acquire) % OutputBlockCount;
    return PositionRing[slot].levels.load(std::memory_order_relaxed);
}

uint32_t GetPlayTime() { return PlayTime.load(std::memory_order_relaxed); }

void JumpToOrder(uint32_t order) {
    order &= 0xFFFF;
    // The song length is set by the loader before the output thread starts
    // and never changes while it runs.
    int32_t target = order < Song.songLength ? static_cast<int32_t>(order) : 0;
    Song.nextOrder.store(target, std::memory_order_relaxed);
    Song.nextRow.store(0, std::memory_order_relaxed);
}

void SetOutputVolume(uint32_t step) {
    OutputVolume.store(VolumeTable[step < 25 ? step : 25], std::memory_order_relaxed);
}

const char* GetModuleTitle() { return Playing.load(std::memory_order_acquire) ? TitleCopy : ""; }
