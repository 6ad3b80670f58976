// Measures how well the published song position describes the audio being
// heard, on SDL's disk audio driver (which plays at the real-time rate and
// keeps what it played in a file).
//
// The module's rows are recognisable in the output: every row starts a short
// click and is silent after it, one row every 2880 frames. The program plays
// it, samples (play cursor, published position) pairs for a while, then
// checks that the file holds exactly the song from the cursor's origin on, so
// the cursor is the frame being heard, and reports how far the start of the
// published row lies from the frame heard at the same moment.
//
// Not a test: a figure. Run: player_position_measure [seconds]
#include "platform/sleep.h"
#include "platform/sound.h"
#include "player/interface.h"
#include "player/offline.h"
#include "tools/xmwriter/xmwriter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int FramesPerRow = 2880; // speed 3 at BPM 125

std::atomic<SoundDevice*> OpenedDevice{nullptr};

SoundDevice* WatchOpen(const SoundFormat* format) {
    SoundDevice* device = SystemSoundBackend()->open(format);
    OpenedDevice = device;
    return device;
}
int Play(SoundDevice* d, const void* data, uint32_t length, int looping) {
    return SystemSoundBackend()->play(d, data, length, looping);
}
int Position(SoundDevice* d, uint32_t* bytes) {
    return SystemSoundBackend()->position(d, bytes);
}
void Reset(SoundDevice* d) {
    SystemSoundBackend()->reset(d);
}
void Close(SoundDevice* d) {
    OpenedDevice = nullptr;
    SystemSoundBackend()->close(d);
}
int Silent(SoundDevice* d) {
    return SystemSoundBackend()->silent(d);
}
const SoundBackend Watching = {WatchOpen, Play, Position, Reset, Close, Silent};

std::vector<uint8_t> ClickSong() {
    XmModule module = MakeXmModule(1, 64);
    module.tempo = 3;
    module.orders = {0, 0, 0, 0, 0, 0, 0, 0};
    for (uint16_t r = 0; r < 64; ++r) {
        XmCell& cell = XmCellAt(module, 0, r, 0);
        cell.note = 49;
        cell.instrument = 1;
    }
    XmSample click;
    for (int i = 0; i < 400; ++i)
        click.data.push_back(i % 20 < 10 ? 120 : -120);
    module.instruments.push_back(MakeXmInstrument(click));
    return WriteXm(module);
}

struct Sample {
    uint32_t cursorFrames;
    uint32_t position;
};

} // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    std::string path = "/tmp/position_measure_disk.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    std::vector<uint8_t> image = ClickSong();

    // The song as the offline entry renders it, to find it in the file.
    std::vector<int16_t> song;
    if (!LoadOfflineModule(image.data(), image.size(), SourceMemory)) return 1;
    int16_t block[2048];
    for (int i = 0; i < static_cast<int>(seconds * 48000 / 1024) + 64 && RenderNextBlock(block);
         ++i)
        song.insert(song.end(), block, block + 2048);
    UnloadOfflineModule();

    UseSoundBackend(&Watching);
    if (!PlayModule(image.data(), image.size(), SourceMemory)) {
        std::fprintf(stderr, "cannot play\n");
        return 1;
    }
    std::vector<Sample> samples;
    int iterations = static_cast<int>(seconds * 1000 / 2);
    for (int i = 0; i < iterations; ++i) {
        uint32_t bytes = 0;
        // Position first, cursor second: the cursor is then never older.
        uint32_t position = GetMusicPosition();
        SystemSoundBackend()->position(OpenedDevice.load(), &bytes);
        samples.push_back({bytes / 4, position});
        SleepMilliseconds(2);
    }
    StopModule();
    UseSoundBackend(nullptr);

    // The file: silence while the device waited to be started, then the song.
    std::vector<int16_t> file;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 1;
    int16_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 2, 4096, f)) > 0)
        file.insert(file.end(), chunk, chunk + n);
    std::fclose(f);
    size_t songFirst = 0, fileFirst = 0;
    while (songFirst < song.size() && song[songFirst] == 0)
        ++songFirst;
    while (fileFirst < file.size() && file[fileFirst] == 0)
        ++fileFirst;
    long lead = static_cast<long>(fileFirst) - static_cast<long>(songFirst);
    uint32_t lastCursor = samples.back().cursorFrames;
    size_t compared =
        std::min<size_t>(file.size() - lead, std::min<size_t>(song.size(), lastCursor * 2));
    size_t mismatch = compared;
    for (size_t i = 0; i < compared; ++i) {
        if (file[lead + i] != song[i]) {
            mismatch = i;
            break;
        }
    }
    std::printf(
        "file: %ld frames of silence before the song, %zu frames of the song compared, %s\n",
        lead / 2, compared / 2,
        mismatch == compared ? "identical to the offline render" : "DIFFERENT");
    // Rows are recognisable: a click starts every 2880 frames.
    int onsetsChecked = 0, onsetsOff = 0;
    for (size_t frame = 1; frame < compared / 2; ++frame) {
        bool starts = file[lead + 2 * frame] != 0 && file[lead + 2 * (frame - 1)] == 0;
        if (!starts) continue;
        ++onsetsChecked;
        // The click fades in from gain 0, so its first audible frame is the
        // row's first frame plus one.
        if ((frame - 1) % FramesPerRow != 0) ++onsetsOff;
    }
    std::printf("row onsets found in the file: %d, off the row grid: %d\n", onsetsChecked,
                onsetsOff);

    // For each sample: the published row starts at row x 2880; the frame heard
    // is the cursor. Ahead: the published row starts after the frame heard.
    long maxAhead = 0, maxBehind = 0;
    std::vector<long> offsets;
    for (const Sample& s : samples) {
        if (s.cursorFrames == 0) continue;
        long row = static_cast<long>(s.position >> 16) * 64 + (s.position & 0xFFFF);
        long rowStart = row * FramesPerRow;
        long rowEnd = rowStart + FramesPerRow;
        long heard = s.cursorFrames;
        long off = 0;
        if (rowStart > heard)
            off = rowStart - heard; // published ahead of the audio
        else if (heard >= rowEnd)
            off = -(heard - rowEnd + 1); // published behind
        offsets.push_back(off);
        maxAhead = std::max(maxAhead, off);
        maxBehind = std::min(maxBehind, off);
    }
    long outside =
        std::count_if(offsets.begin(), offsets.end(), [](long o) { return o > 1024 || o < -1024; });
    std::printf("%zu samples over %.1f s: published row ahead of the heard frame by at most %ld "
                "frames (%.1f ms), "
                "behind by at most %ld frames (%.1f ms); %ld samples off by more than one block "
                "(1024 frames)\n",
                offsets.size(), seconds, maxAhead, maxAhead / 48.0, -maxBehind, -maxBehind / 48.0,
                outside);
    std::remove(path.c_str());
    return 0;
}
