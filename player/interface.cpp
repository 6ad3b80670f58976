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
// when a one-time song ends. Each player has its own device, thread and
// buffer; the demo's calls work on DefaultPlayer.
#include "player/interface.h"

#include <atomic>
#include <cstring>

#include "platform/sleep.h"
#include "platform/sound.h"
#include "platform/thread.h"
#include "player/offline.h"
#include "player/output.h"
#include "player/playback.h"
#include "player/sequencer.h"

namespace {

const SoundFormat OutputFormat = {2, MixRate, MixRate * 4, 4, 16};

constexpr uint32_t OutputBlockBytes = sizeof(OutputBlock);
static_assert(OutputBlockBytes == 4096, "the block of the play cursor is bytes >> 12");
static_assert(sizeof(Player::outputBuffer) == 65536);

// 2 dB steps: T[i] = round(32768 x 10^((i - 25) / 10)) for i = 1..25, and a
// faint 1 for step 0 so that the lowest step is not silence.
const uint32_t VolumeTable[26] = {1,    130,  164,   207,   260,   328,   413,   519,  654,
                                  823,  1036, 1305,  1642,  2068,  2603,  3277,  4125, 5193,
                                  6538, 8231, 10362, 13045, 16423, 20675, 26029, 32768};

void OutputThread(void* argument) {
    Player& player = *static_cast<Player*>(argument);
    uint32_t bytesPlayed = 0;
    for (;;) {
        // A failing query keeps the last cursor: the thread then just waits.
        GetSoundPosition(player.device, &bytesPlayed);
        uint32_t playing = (bytesPlayed >> 12) % OutputBlockCount;
        for (;;) {
            SleepMilliseconds(5);
            if (player.stopRequest.load(std::memory_order_acquire)) return;
            if (player.mixIndex == playing) break;
            // One store, so a reader never sees an index of 16.
            if (!player.paused.load(std::memory_order_relaxed)) {
                uint32_t next = (player.positionReadIndex.load(std::memory_order_relaxed) + 1) %
                                OutputBlockCount;
                player.positionReadIndex.store(next, std::memory_order_release);
            }
            // At the end of a one-time song MixBlock has torn everything down.
            if (!MixBlock(player)) return;
        }
    }
}

// What StopModule does once the thread is gone: the device, the song and its heap go.
void CleanUp(Player& player) {
    ReleasePlayback(player);
    player.playing.store(0, std::memory_order_release);
}

// The device's teardown, handed to the playback state while a device is
// open; it runs on the thread that tears the playback down: the caller's at
// a stop or a failed start, the output thread's at the end of a PlayOnce
// song.
void CloseOutputDevice(Player* player) {
    if (player->device == nullptr) return;
    SoundDevice* device = player->device;
    player->device = nullptr;
    // Reset first: once it returns the device no longer reads the buffer.
    ResetSoundDevice(device);
    UnprepareSoundBuffer(device, &player->outputHeader);
    CloseSoundDevice(device);
    player->playing.store(0, std::memory_order_release);
}

} // namespace

int PlayPlayerModule(Player& player, const void* source, uintptr_t sizeOrModule, uint32_t flags,
                     LoadFailure* failure) {
    StopPlayer(player);
    if (failure) *failure = LoadAccepted;
    if (source == nullptr) return 0;

    // Reader, flags, default volume, heap and loader, exactly as for
    // rendering without a device.
    // Playing to the song's end is for rendering: the device plays one-time
    // songs as PlayOnce has them.
    if (!LoadPlayerModule(player, source, sizeOrModule, flags & ~PlayToSongEnd, failure)) {
        CleanUp(player);
        return 0;
    }
    return StartPlayerOutput(player) == OutputStarted ? 1 : 0;
}

OutputStart StartPlayerOutput(Player& player) {
    std::memcpy(player.titleCopy, player.song.title, sizeof player.titleCopy);
    player.titleCopy[sizeof player.titleCopy - 1] = 0;

    // The device's result is not examined here: one that did not open makes
    // playing the buffer fail below.
    player.device = OpenSoundDevice(&OutputFormat);
    player.releaseOutputDevice = CloseOutputDevice;
    player.outputHeader.data = player.outputBuffer;
    player.outputHeader.length = sizeof player.outputBuffer;
    player.outputHeader.looping = 1;
    player.outputHeader.prepared = 0;
    PrepareSoundBuffer(player.device, &player.outputHeader);

    // The whole buffer is mixed before the device starts; the mix index goes
    // round to 0 again. A one-time song that ends in here has already been
    // released by MixBlock.
    player.mixIndex = 0;
    for (uint32_t i = 0; i < OutputBlockCount; ++i) {
        if (!MixBlock(player)) {
            CleanUp(player);
            return OutputSongEnded;
        }
    }
    player.positionReadIndex.store(0, std::memory_order_release);

    player.stopRequest.store(0, std::memory_order_release);
    player.playing.store(1, std::memory_order_release);
    if (!PlaySoundBuffer(player.device, &player.outputHeader)) {
        CleanUp(player);
        return OutputDeviceFailed;
    }
    player.outputThread = StartThread(OutputThread, &player);
    if (player.outputThread == nullptr) {
        CleanUp(player);
        return OutputDeviceFailed;
    }
    // Best effort: without the privilege the thread keeps normal priority.
    SetThreadTimeCritical(player.outputThread);
    return OutputStarted;
}

// The handle is kept even when a one-time song has ended the thread on its
// own, so that it is always waited for here before anything it used is
// touched again.
static void EndOutputThread(Player& player) {
    if (player.outputThread == nullptr) return;
    player.stopRequest.store(1, std::memory_order_release);
    WaitForThread(player.outputThread);
    CloseThread(player.outputThread);
    player.outputThread = nullptr;
}

void StopPlayer(Player& player) {
    EndOutputThread(player);
    // ReleasePlayback also sets the mix index to 0 and closes the device
    // (through releaseOutputDevice); it is harmless when nothing is loaded.
    CleanUp(player);
}

void StopPlayerOutput(Player& player) {
    EndOutputThread(player);
    CloseOutputDevice(&player);
    player.playing.store(0, std::memory_order_release);
}

void PausePlayer(Player& player) {
    player.paused.store(1, std::memory_order_relaxed);
}

void ResumePlayer(Player& player) {
    player.paused.store(0, std::memory_order_relaxed);
}

uint32_t GetPlayerPosition(const Player& player) {
    uint32_t slot = player.positionReadIndex.load(std::memory_order_acquire) % OutputBlockCount;
    return player.positionRing[slot].position.load(std::memory_order_relaxed);
}

uint32_t GetPlayerLevels(const Player& player) {
    uint32_t slot = player.positionReadIndex.load(std::memory_order_acquire) % OutputBlockCount;
    return player.positionRing[slot].levels.load(std::memory_order_relaxed);
}

uint32_t GetPlayerTime(const Player& player) {
    return player.playTime.load(std::memory_order_relaxed);
}

void JumpPlayerToOrder(Player& player, uint32_t order) {
    order &= 0xFFFF;
    // The song length is set by the loader before the output thread starts
    // and never changes while it runs.
    int32_t target = order < player.song.songLength ? static_cast<int32_t>(order) : 0;
    player.song.nextOrder.store(target, std::memory_order_relaxed);
    player.song.nextRow.store(0, std::memory_order_relaxed);
}

void SetPlayerVolume(Player& player, uint32_t step) {
    player.outputVolume.store(VolumeTable[step < 25 ? step : 25], std::memory_order_relaxed);
}

const char* GetPlayerTitle(const Player& player) {
    return player.playing.load(std::memory_order_acquire) ? player.titleCopy : "";
}

bool PlayerOutputRuns(const Player& player) {
    return player.playing.load(std::memory_order_acquire) != 0;
}

int PlayModule(const void* source, uintptr_t sizeOrModule, uint32_t flags) {
    return PlayPlayerModule(DefaultPlayer, source, sizeOrModule, flags);
}

void StopModule() {
    StopPlayer(DefaultPlayer);
}

void PauseModule() {
    PausePlayer(DefaultPlayer);
}

void ResumeModule() {
    ResumePlayer(DefaultPlayer);
}

uint32_t GetMusicPosition() {
    return GetPlayerPosition(DefaultPlayer);
}

SongPosition GetSongPosition() {
    return UnpackSongPosition(GetMusicPosition());
}

uint32_t GetOutputLevels() {
    return GetPlayerLevels(DefaultPlayer);
}

uint32_t GetPlayTime() {
    return GetPlayerTime(DefaultPlayer);
}

void JumpToOrder(uint32_t order) {
    JumpPlayerToOrder(DefaultPlayer, order);
}

void SetOutputVolume(uint32_t step) {
    SetPlayerVolume(DefaultPlayer, step);
}

const char* GetModuleTitle() {
    return GetPlayerTitle(DefaultPlayer);
}
