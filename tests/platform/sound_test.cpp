// The sound device: a looping buffer goes out in order and endlessly, the
// cursor counts what went out, and a machine without audio still gets a
// device whose cursor runs at the real-time rate.
#include "platform/sleep.h"
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const SoundFormat PlayerFormat = {2, 48000, 192000, 4, 16};

// 16 blocks of 4096 bytes; every 16-bit word holds its block number plus one
// in the high byte and a running count in the low byte, so any byte of the
// output tells where in the buffer it came from, and no frame is silence.
std::vector<uint8_t> MakeLoopBuffer() {
    std::vector<uint8_t> buffer(65536);
    for (size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = (i & 1) ? static_cast<uint8_t>((i >> 12) + 1) : static_cast<uint8_t>(i >> 1);
    }
    return buffer;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    uint8_t chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    return bytes;
}

TEST(SoundDevice, DiskDriverPlaysTheBufferInAnEndlessLoopAndCountsIt) {
    std::string path = testing::TempDir() + std::to_string(getpid()) + "_sound_test_disk.raw";
    std::remove(path.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    SoundDevice* device = OpenSoundDevice(&PlayerFormat);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(IsSilentSoundDevice(device), 0) << "the disk driver should have opened";

    std::vector<uint8_t> loop = MakeLoopBuffer();
    SoundBuffer buffer{loop.data(), static_cast<uint32_t>(loop.size()), 1, 0};
    EXPECT_EQ(PlaySoundBuffer(device, &buffer), 0) << "an unprepared buffer must be refused";
    ASSERT_EQ(PrepareSoundBuffer(device, &buffer), 1);
    ASSERT_EQ(PlaySoundBuffer(device, &buffer), 1);
    EXPECT_EQ(PlaySoundBuffer(device, &buffer), 0) << "only one buffer plays at a time";

    // Wait until more than one trip round the loop has gone out.
    uint32_t played = 0;
    for (int i = 0; i < 400 && played < 3 * 65536; ++i) {
        SleepMilliseconds(5);
        ASSERT_EQ(GetSoundPosition(device, &played), 1);
    }
    EXPECT_GE(played, 3u * 65536u);
    ResetSoundDevice(device);
    uint32_t afterReset = 1;
    GetSoundPosition(device, &afterReset);
    EXPECT_EQ(afterReset, 0u);
    EXPECT_EQ(UnprepareSoundBuffer(device, &buffer), 1);
    CloseSoundDevice(device);
    unsetenv("SDL_AUDIODRIVER");

    // SDL writes silence while the device waits to be started; the cursor
    // counts from the first byte of the buffer.
    std::vector<uint8_t> out = ReadWholeFile(path);
    size_t lead = 0;
    while (lead + 4 <= out.size() && out[lead] == 0 && out[lead + 1] == 0 && out[lead + 2] == 0 &&
           out[lead + 3] == 0)
        lead += 4;
    out.erase(out.begin(), out.begin() + lead);
    ASSERT_GE(out.size(), played) << "the cursor counted bytes that never reached the output";
    size_t firstMismatch = out.size();
    for (size_t i = 0; i < played; ++i) {
        if (out[i] != loop[i % loop.size()]) {
            firstMismatch = i;
            break;
        }
    }
    EXPECT_EQ(firstMismatch, out.size())
        << "output differs from the looped buffer at byte " << firstMismatch;
    // Whatever went out after the cursor was last read, before the reset,
    // still continues the loop or is silence; never anything else.
    for (size_t i = played; i < out.size(); ++i) {
        if (out[i] != loop[i % loop.size()] && out[i] != 0) {
            ADD_FAILURE() << "stray byte at " << i;
            break;
        }
    }
    if (!HasFailure()) std::remove(path.c_str());
}

TEST(SoundDevice, WithoutAnyDriverASilentDeviceRunsAtTheRealTimeRate) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SoundDevice* device = OpenSoundDevice(&PlayerFormat);
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(IsSilentSoundDevice(device), 1);

    std::vector<uint8_t> loop = MakeLoopBuffer();
    SoundBuffer buffer{loop.data(), static_cast<uint32_t>(loop.size()), 1, 0};
    ASSERT_EQ(PrepareSoundBuffer(device, &buffer), 1);
    ASSERT_EQ(PlaySoundBuffer(device, &buffer), 1);
    uint32_t first = 0, second = 0;
    GetSoundPosition(device, &first);
    SleepMilliseconds(200);
    GetSoundPosition(device, &second);
    // 200 ms are 38,400 bytes; a loaded machine may sleep longer, never shorter.
    EXPECT_GE(second - first, 38400u);
    EXPECT_LT(second - first, 192000u * 5);
    EXPECT_EQ(second % 4, 0u) << "the cursor must stay on whole frames";
    CloseSoundDevice(device);
}

TEST(SoundDevice, RefusesWhatItCannotPlay) {
    SoundFormat eightBit = {2, 48000, 96000, 2, 8};
    EXPECT_EQ(OpenSoundDevice(&eightBit), nullptr);
    EXPECT_EQ(OpenSoundDevice(nullptr), nullptr);
    uint32_t played = 7;
    EXPECT_EQ(GetSoundPosition(nullptr, &played), 0);
    EXPECT_EQ(played, 7u) << "a failing query must leave the caller's value alone";
    SoundBuffer buffer{nullptr, 0, 1, 0};
    EXPECT_EQ(PlaySoundBuffer(nullptr, &buffer), 0);
    ResetSoundDevice(nullptr);
    CloseSoundDevice(nullptr);
}

} // namespace
