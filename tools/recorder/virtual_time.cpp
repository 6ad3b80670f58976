#include "tools/recorder/virtual_time.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/sleep.h"
#include "platform/sound.h"
#include "platform/tick.h"

// The one device the player opens; the handle only has to be distinct.
struct SoundDevice {
    int unused;
};

namespace {

// Steps of 1000/64 ms since the start; the tick is their count in whole ms.
uint32_t TickSteps = 0;
void (*FrameStartHook)() = nullptr;
bool FrameStarted = false; // the tick has been read since the last pacing wait

uint32_t ReadVirtualTick() {
    // The first read after a pacing wait is the top of the next pass; any
    // later read in the same frame is only a read.
    if (!FrameStarted) {
        FrameStarted = true;
        if (FrameStartHook) FrameStartHook();
    }
    return static_cast<uint32_t>(uint64_t(TickSteps) * 1000 / 64);
}

// The pacing wait returns at once: the frame it ends took exactly one step.
void WaitVirtualTickPast(uint32_t) {
    ++TickSteps;
    FrameStarted = false;
}

const TickSource VirtualTick = {ReadVirtualTick, WaitVirtualTickPast};

// Everything below is shared between the main thread and the output thread
// and guarded by Lock, except where said.
std::mutex Lock;
std::condition_variable Changed;
SoundDevice TheDevice = {0};
bool DeviceOpen = false;
const uint8_t* PlayedData = nullptr;
uint32_t PlayedLength = 0;
bool Looping = false;
bool Playing = false;
uint32_t Cursor = 0;        // bytes played since the start
uint64_t Offered = 0;       // cursor moves made by the main thread
uint64_t Served = 0;        // cursor moves the output thread has been told of
bool ThreadWaiting = false; // the output thread sits in a poll, done with Served
bool FreeRunning = false;
std::thread::id MainThread;
std::atomic<bool> Interrupted{false};

SoundDevice* OpenVirtualDevice(const SoundFormat* format) {
    if (!format || format->channels != 2 || format->framesPerSecond != 48000 ||
        format->bitsPerSample != 16 || format->blockAlign != 4)
        return nullptr;
    std::lock_guard<std::mutex> guard(Lock);
    if (DeviceOpen) return nullptr;
    DeviceOpen = true;
    return &TheDevice;
}

int PlayVirtualDevice(SoundDevice*, const void* data, uint32_t length, int looping) {
    std::lock_guard<std::mutex> guard(Lock);
    if (Playing) return 0;
    PlayedData = static_cast<const uint8_t*>(data);
    PlayedLength = length;
    Looping = looping != 0;
    Playing = true;
    FreeRunning = false; // a new start, a new handshake
    Cursor = 0;
    // The first poll learns of cursor 0 at once; the thread is then "done"
    // with it only when it polls again.
    Offered = 1;
    Served = 0;
    ThreadWaiting = false;
    return 1;
}

int VirtualPosition(SoundDevice*, uint32_t* bytesPlayed) {
    std::unique_lock<std::mutex> guard(Lock);
    if (std::this_thread::get_id() == MainThread || FreeRunning || !Playing) {
        *bytesPlayed = Cursor;
        return 1;
    }
    // Being here again means everything the last answer asked for is mixed
    // and published. Tell the main thread, then wait for the next frame.
    ThreadWaiting = true;
    Changed.notify_all();
    Changed.wait(guard, [] { return Offered != Served || FreeRunning || !Playing; });
    ThreadWaiting = false;
    Served = Offered;
    *bytesPlayed = Cursor;
    return 1;
}

void ResetVirtualDevice(SoundDevice*) {
    std::lock_guard<std::mutex> guard(Lock);
    Playing = false;
    PlayedData = nullptr;
    PlayedLength = 0;
    Cursor = 0;
    Changed.notify_all();
}

void CloseVirtualDevice(SoundDevice*) {
    std::lock_guard<std::mutex> guard(Lock);
    DeviceOpen = false;
}

int VirtualDeviceSilent(SoundDevice*) {
    return 0;
}

const SoundBackend VirtualSound = {OpenVirtualDevice,  PlayVirtualDevice,  VirtualPosition,
                                   ResetVirtualDevice, CloseVirtualDevice, VirtualDeviceSilent};

// The output thread sleeps between its polls of the cursor so as not to spin
// on a real device. Here the poll itself waits until the next frame has
// moved the cursor, so while the handshake holds its sleeps only delay the
// frame that waits for it: they return at once. The main thread, and every
// thread once the device has stopped or runs freely, sleeps for real.
void VirtualSleep(uint32_t milliseconds) {
    if (std::this_thread::get_id() != MainThread) {
        std::unique_lock<std::mutex> guard(Lock);
        if (Playing && !FreeRunning) return;
    }
    SystemSleepMilliseconds(milliseconds);
}

// True when the output thread has nothing left to do for the cursor as it
// stands. Called with Lock held.
bool OutputThreadCaughtUp() {
    return !Playing || FreeRunning || (ThreadWaiting && Served == Offered);
}

// Waits for OutputThreadCaughtUp with Lock held in `guard`, giving up only
// when interrupted (the recording is ending anyway).
void WaitUntilCaughtUp(std::unique_lock<std::mutex>& guard) {
    while (!OutputThreadCaughtUp()) {
        Changed.wait_for(guard, std::chrono::milliseconds(100));
        if (Interrupted.load(std::memory_order_relaxed)) return;
    }
}

} // namespace

void InstallVirtualTime(void (*frameStart)()) {
    MainThread = std::this_thread::get_id();
    FrameStartHook = frameStart;
    TickSteps = 0;
    FrameStarted = false;
    SetTickSource(&VirtualTick);
    UseSoundBackend(&VirtualSound);
    SetSleepRoutine(VirtualSleep);
}

double WaitForOutputThread() {
    auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> guard(Lock);
    WaitUntilCaughtUp(guard);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void AdvanceVirtualCursor(std::vector<int16_t>* audio) {
    std::unique_lock<std::mutex> guard(Lock);
    size_t at = audio->size();
    audio->resize(at + CursorFramesPerFrame * 2);
    uint8_t* out = reinterpret_cast<uint8_t*>(audio->data() + at);
    if (!Playing || !PlayedData || PlayedLength == 0) {
        std::memset(out, 0, CursorBytesPerFrame);
        return;
    }
    // The blocks under the cursor must be the refilled ones.
    WaitUntilCaughtUp(guard);
    uint32_t offset = Looping ? Cursor % PlayedLength : Cursor;
    for (uint32_t done = 0; done < CursorBytesPerFrame;) {
        if (offset >= PlayedLength) {
            if (!Looping) {
                std::memset(out + done, 0, CursorBytesPerFrame - done);
                break;
            }
            offset = 0;
        }
        uint32_t n = PlayedLength - offset;
        if (n > CursorBytesPerFrame - done) n = CursorBytesPerFrame - done;
        std::memcpy(out + done, PlayedData + offset, n);
        offset += n;
        done += n;
    }
    Cursor += CursorBytesPerFrame;
    ++Offered;
    Changed.notify_all();
}

void ReleaseVirtualTime() {
    std::lock_guard<std::mutex> guard(Lock);
    FreeRunning = true;
    Changed.notify_all();
}

bool VirtualDevicePlaying() {
    std::lock_guard<std::mutex> guard(Lock);
    return Playing;
}

uint32_t VirtualCursorBytes() {
    std::lock_guard<std::mutex> guard(Lock);
    return Cursor;
}

void InterruptVirtualTime() {
    // Only an atomic store: this runs in a signal handler.
    Interrupted.store(true, std::memory_order_relaxed);
}
