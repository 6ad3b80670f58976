// The Win32 backend's services that need no display: the waveOut device and
// its silent stand-in, the output thread's priority, files, and the player
// running on them. Run under Wine both without a sound server (no waveOut
// device: the silent stand-in) and with one (a real waveOut device).
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "player/flags.h"
#include "player/interface.h"
#include "platform/file.h"
#include "platform/sleep.h"
#include "platform/sound.h"
#include "platform/thread.h"
#include "tools/xmwriter/xmwriter.h"

namespace {

const SoundFormat PlayerFormat = {2, 48000, 192000, 4, 16};

uint32_t MillisecondsSince(LARGE_INTEGER start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<uint32_t>((now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart);
}

// Whether a waveOut device can be had here decides which device opens: the
// real one when the system has one, the silent stand-in when it has none.
TEST(Win32Sound, OpensTheRealDeviceWhenThereIsOneAndTheSilentOneOtherwise) {
    SoundDevice* device = OpenSoundDevice(&PlayerFormat);
    ASSERT_NE(nullptr, device);
    HWAVEOUT probe = nullptr;
    WAVEFORMATEX wave = {WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
    bool systemHasOne =
        waveOutOpen(&probe, WAVE_MAPPER, &wave, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR;
    if (systemHasOne) waveOutClose(probe);
    EXPECT_EQ(systemHasOne ? 0 : 1, IsSilentSoundDevice(device))
        << "waveOutGetNumDevs = " << waveOutGetNumDevs();
    CloseSoundDevice(device);

    SoundFormat eightBit = PlayerFormat;
    eightBit.bitsPerSample = 8;
    EXPECT_EQ(nullptr, OpenSoundDevice(&eightBit));
}

// The cursor of a looping buffer counts on past the buffer's end at the real
// rate of the format, whichever device plays: the player's output thread
// depends on nothing else.
TEST(Win32Sound, LoopingBufferCursorCountsOnAtTheRealRate) {
    std::vector<uint8_t> memory(65536, 0);
    SoundBuffer buffer = {memory.data(), uint32_t(memory.size()), 1, 0};
    SoundDevice* device = OpenSoundDevice(&PlayerFormat);
    ASSERT_NE(nullptr, device);
    ASSERT_EQ(1, PrepareSoundBuffer(device, &buffer));
    LARGE_INTEGER started;
    QueryPerformanceCounter(&started);
    ASSERT_EQ(1, PlaySoundBuffer(device, &buffer));
    EXPECT_EQ(0, PlaySoundBuffer(device, &buffer)) << "a second buffer while one plays";

    uint32_t first = 0, last = 0;
    // Past one trip round the 64 KB loop (341 ms), then on for a while.
    SleepMilliseconds(100);
    ASSERT_EQ(1, GetSoundPosition(device, &first));
    uint32_t firstMs = MillisecondsSince(started);
    SleepMilliseconds(600);
    ASSERT_EQ(1, GetSoundPosition(device, &last));
    uint32_t lastMs = MillisecondsSince(started);
    EXPECT_GT(last, memory.size()) << "the cursor wraps instead of counting on";
    EXPECT_EQ(0u, last % PlayerFormat.blockAlign);
    // Bytes per elapsed millisecond between the two readings: 192 at the real
    // rate. The silent stand-in keeps to the clock; a real device reports in
    // chunks of its own period (tens of ms), and through a sound server it
    // falls behind whenever the server's client is starved of time, but it
    // never runs ahead of the clock.
    double rate = double(last - first) / double(lastMs - firstMs);
    if (IsSilentSoundDevice(device)) {
        EXPECT_NEAR(192.0, rate, 192.0 * 0.15);
    } else {
        EXPECT_GT(rate, 0.0);
        EXPECT_LT(rate, 192.0 * 1.15);
    }

    ResetSoundDevice(device);
    uint32_t afterReset = 12345;
    ASSERT_EQ(1, GetSoundPosition(device, &afterReset));
    EXPECT_EQ(0u, afterReset);
    EXPECT_EQ(1, UnprepareSoundBuffer(device, &buffer));
    CloseSoundDevice(device);
}

int SeenPriority = 0;
HANDLE PriorityRaised = nullptr;
void ReportPriority(void*) {
    WaitForSingleObject(PriorityRaised, 5000);
    SeenPriority = GetThreadPriority(GetCurrentThread());
}

TEST(Win32Threads, TimeCriticalIsTheSchedulersHighestPriority) {
    PriorityRaised = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ThreadHandle* thread = StartThread(ReportPriority, nullptr);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(1, SetThreadTimeCritical(thread));
    SetEvent(PriorityRaised);
    WaitForThread(thread);
    CloseThread(thread);
    CloseHandle(PriorityRaised);
    EXPECT_EQ(THREAD_PRIORITY_TIME_CRITICAL, SeenPriority);
}

TEST(Win32Files, ReadSeekAndShortReadAtTheEnd) {
    char directory[MAX_PATH], name[MAX_PATH];
    ASSERT_NE(0u, GetTempPathA(MAX_PATH, directory));
    ASSERT_NE(0u, GetTempFileNameA(directory, "alf", 0, name));
    std::vector<uint8_t> bytes(20000);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = uint8_t(i * 7 + i / 256);
    FILE* out = std::fopen(name, "wb");
    ASSERT_NE(nullptr, out);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);

    InputFile* file = OpenInputFile(name);
    ASSERT_NE(nullptr, file);
    std::vector<uint8_t> got(bytes.size() + 100, 0xEE);
    EXPECT_EQ(100u, ReadInputFile(file, got.data(), 100));
    EXPECT_EQ(0, std::memcmp(got.data(), bytes.data(), 100));
    ASSERT_TRUE(SeekInputFile(file, 19990));
    std::fill(got.begin(), got.end(), 0xEE);
    EXPECT_EQ(10u, ReadInputFile(file, got.data(), 64)) << "a read past the end is short";
    EXPECT_EQ(0, std::memcmp(got.data(), bytes.data() + 19990, 10));
    EXPECT_EQ(0xEE, got[10]);
    EXPECT_EQ(0u, ReadInputFile(file, got.data(), 64));
    ASSERT_TRUE(SeekInputFile(file, 0));
    EXPECT_EQ(bytes.size(), ReadInputFile(file, got.data(), uint32_t(got.size())));
    EXPECT_EQ(0, std::memcmp(got.data(), bytes.data(), bytes.size()));
    CloseInputFile(file);
    DeleteFileA(name);

    EXPECT_EQ(nullptr, OpenInputFile((std::string(directory) + "no-such-file.xm").c_str()));
    CloseInputFile(nullptr);
}

// The play cursor the player's output thread last read, through a backend
// that wraps the system's.
std::atomic<uint32_t> CursorSeen{0};
const SoundBackend* Wrapped = nullptr;
int RecordPosition(SoundDevice* device, uint32_t* bytesPlayed) {
    int result = Wrapped->position(device, bytesPlayed);
    if (result) CursorSeen.store(*bytesPlayed);
    return result;
}

// A song of 8 rows a pattern, 12 orders, at 6 ticks a row and 125 BPM: a row
// lasts 120 ms of audio, 23,040 bytes. Played through whatever device opens,
// the song position follows the audio the device has played: the rows it
// gives are the rows in the bytes the cursor has passed, to within a block
// of the ring (21 ms) and the thread's 5 ms polls. On the silent device that
// is also the clock's time.
TEST(Win32Player, SongPositionMovesWithTheAudio) {
    XmModule module = MakeXmModule(2, 8);
    module.orders.assign(12, 0);
    XmSample sample;
    sample.data.assign(2000, 0);
    for (size_t i = 0; i < sample.data.size(); i++)
        sample.data[i] = int16_t((i % 50) < 25 ? 60 : -60);
    module.instruments.push_back(MakeXmInstrument(sample));
    XmCellAt(module, 0, 0, 0).note = 49;
    XmCellAt(module, 0, 0, 0).instrument = 1;
    std::vector<uint8_t> bytes = WriteXm(module);

    Wrapped = SystemSoundBackend();
    SoundBackend recording = *Wrapped;
    recording.position = RecordPosition;
    UseSoundBackend(&recording);
    ASSERT_NE(0, PlayModule(bytes.data(), bytes.size(), SourceMemory));
    LARGE_INTEGER started;
    QueryPerformanceCounter(&started);
    struct Reading {
        uint32_t ms, rows;
        double rowsPlayed;
    };
    std::vector<Reading> seen;
    for (int i = 0; i < 8; i++) {
        SleepMilliseconds(150);
        uint32_t position = GetMusicPosition();
        double played = CursorSeen.load() / (192000.0 * 0.120);
        seen.push_back(
            {MillisecondsSince(started), (position >> 16) * 8 + (position & 0xFFFF), played});
    }
    bool silent = false;
    {
        SoundDevice* probe = OpenSoundDevice(&PlayerFormat);
        silent = probe && IsSilentSoundDevice(probe);
        CloseSoundDevice(probe);
    }
    StopModule();
    UseSoundBackend(nullptr);
    for (size_t i = 1; i < seen.size(); i++)
        EXPECT_GE(seen[i].rows, seen[i - 1].rows) << "the position went back";
    for (const Reading& r : seen) {
        // The row being heard is the one the cursor is in (rows counted from 0).
        EXPECT_NEAR(r.rowsPlayed, double(r.rows) + 0.5, 1.0) << "at " << r.ms << " ms";
        if (silent) {
            EXPECT_NEAR(double(r.ms) / 120.0, r.rowsPlayed, 0.5) << "at " << r.ms << " ms";
        }
    }
    EXPECT_GT(seen.back().rows, 0u) << "the song never moved";
    EXPECT_EQ(0u, GetMusicPosition());
}

} // namespace
