// A sound device for tests that records what it plays: every query of the
// play cursor moves it on by one block and records the block it leaves, on
// the output thread that asked (which refills that block only afterwards),
// so the recording is the device's stream, block for block, and the test
// decides nothing about timing. Two devices, handed out in turn.
#pragma once

#include "platform/sound.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t BlockSamples = 2048;
constexpr uint32_t BlockBytes = 4096;

struct RecordingDevice {
    std::atomic<const int16_t*> data{nullptr};
    uint32_t cursor = 0;
    // Written by the output thread only; read once that thread has ended.
    std::vector<int16_t> recorded;
    std::atomic<uint32_t> blocksRecorded{0};
    std::atomic<int> opens{0}, closes{0};
};
RecordingDevice Devices[2];
// Set: the next device refuses to play its buffer.
std::atomic<int> RefusePlay{0};
std::atomic<int> NextDevice{0};

SoundDevice* RecordingOpen(const SoundFormat*) {
    RecordingDevice* device = &Devices[NextDevice.fetch_add(1) % 2];
    device->opens++;
    return reinterpret_cast<SoundDevice*>(device);
}
RecordingDevice* Recording(SoundDevice* device) {
    return reinterpret_cast<RecordingDevice*>(device);
}
int RecordingPlay(SoundDevice* device, const void* data, uint32_t length, int looping) {
    if (RefusePlay || length != 65536 || !looping) return 0;
    Recording(device)->cursor = 0;
    Recording(device)->data = static_cast<const int16_t*>(data);
    return 1;
}
int RecordingPosition(SoundDevice* handle, uint32_t* bytes) {
    RecordingDevice* device = Recording(handle);
    const int16_t* buffer = device->data.load();
    if (buffer != nullptr) {
        const int16_t* block = buffer + (device->cursor / BlockBytes % 16) * BlockSamples;
        device->recorded.insert(device->recorded.end(), block, block + BlockSamples);
        device->cursor += BlockBytes;
        device->blocksRecorded++;
    }
    *bytes = device->cursor;
    return 1;
}
void RecordingReset(SoundDevice* device) {
    Recording(device)->data = nullptr;
}
void RecordingClose(SoundDevice* device) {
    Recording(device)->closes++;
}
int RecordingSilent(SoundDevice*) {
    return 0;
}
const SoundBackend RecordingBackend = {RecordingOpen,  RecordingPlay,  RecordingPosition,
                                       RecordingReset, RecordingClose, RecordingSilent};

// Forgets every recording; only while no output thread runs.
inline void ResetRecordingDevices() {
    for (RecordingDevice& device : Devices) {
        device.recorded.clear();
        device.blocksRecorded = 0;
        device.opens = 0;
        device.closes = 0;
    }
    NextDevice = 0;
    RefusePlay = 0;
}

} // namespace
