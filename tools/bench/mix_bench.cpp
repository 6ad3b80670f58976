// Mixing speed of the module player, one core, 48 kHz stereo: whole output
// blocks made by MixBlock (sequencer, effects, voices, conversion), as a
// multiple of real time, on a busy 4-channel module, the demo's module and
// the largest real modules. Also the heap a loaded module takes against the
// size of its file.
//
//   player_bench                      the benchmarks
//   player_bench --write-32ch FILE   writes the 32-channel module (made from
//                                     the samples of a real module) to FILE
//   player_bench --checksum [SECONDS [plain]]
//                                     a hash of the first SECONDS (default 120)
//                                     of every module's output, to show that
//                                     a change to the mixer left it bit-identical;
//                                     "plain" mixes without the vector units
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "player/loader.h"
#include "player/mixer.h"
#include "player/interface.h"
#include "player/offline.h"
#include "player/playback.h"
#include "tools/xmwriter/xmwriter.h"

namespace {

struct BenchModule {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Four channels that sound all the time: looped 8- and 16-bit samples, a
// note on every channel every few rows, vibrato and volume slides.
std::vector<uint8_t> BusyFourChannelModule() {
    XmModule m = MakeXmModule(4, 64);
    for (int k = 0; k < 4; k++) {
        XmSample s;
        s.is16Bit = k % 2 == 1;
        for (int i = 0; i < 20000; i++)
            s.data.push_back(int16_t(((i * (k + 3)) % 256 - 128) * (s.is16Bit ? 200 : 1)));
        s.loopType = k == 3 ? 2 : 1;
        s.loopStart = 1000;
        s.loopLength = 15000;
        s.panning = uint8_t(40 + 60 * k);
        m.instruments.push_back(MakeXmInstrument(s));
    }
    for (uint16_t row = 0; row < 64; row++) {
        for (uint16_t c = 0; c < 4; c++) {
            XmCell& cell = XmCellAt(m, 0, row, c);
            if ((row + c) % 4 == 0) {
                cell.note = uint8_t(37 + (row * 5 + c * 7) % 36);
                cell.instrument = uint8_t(c + 1);
            }
            cell.effect = row % 8 < 4 ? 4 : 0xA;
            cell.parameter = row % 8 < 4 ? 0x46 : 0x01;
        }
    }
    return WriteXm(m);
}

std::vector<uint8_t> ReadFile(const std::string& path);

// Thirty-two channels of real instruments: every sample of a real module
// (endscroll.xm of Debian's heroes-sound-tracks) with its loop, played on
// all 32 channels at once in a pattern with a note every few rows per
// channel, volume slides, vibrato and panning across the field. Empty when
// the module is not installed.
std::vector<uint8_t> ThirtyTwoChannelModule() {
    const char* source = "/usr/share/games/heroes/mod/endscroll.xm";
    std::vector<uint8_t> bytes = ReadFile(source);
    if (bytes.empty()) return {};
    PrivateHeap* heap = CreatePrivateHeap(0);
    SongState song{};
    ModuleReader reader;
    OpenMemoryReader(&reader, bytes.data(), uint32_t(bytes.size()));
    bool loaded = LoadModule(&reader, heap, &song);
    CloseModuleReader(&reader);
    XmModule m = MakeXmModule(32, 64);
    m.name = "32 channels of endscroll";
    m.tempo = 6;
    m.bpm = 125;
    for (uint32_t i = 0; loaded && i < song.instrumentCount && m.instruments.size() < 32; ++i) {
        const SampleRecord* r = song.instruments[i].samples[0];
        if (r == nullptr || r->length < 64) continue;
        XmSample s;
        s.is16Bit = true;
        s.data.assign(SampleData(r), SampleData(r) + r->length);
        s.loopType = r->loopType == 3 ? 0 : r->loopType;
        s.loopStart = s.loopType ? r->loopStart : 0;
        s.loopLength = s.loopType ? r->loopLength : 0;
        s.volume = r->volume;
        s.finetune = r->finetune;
        s.relativeNote = r->relativeNote;
        s.panning = r->panning;
        m.instruments.push_back(MakeXmInstrument(s));
    }
    DestroyPrivateHeap(heap);
    if (m.instruments.empty()) return {};
    uint8_t count = uint8_t(m.instruments.size());
    for (uint16_t row = 0; row < 64; ++row) {
        for (uint16_t c = 0; c < 32; ++c) {
            XmCell& cell = XmCellAt(m, 0, row, c);
            if ((row + c) % 8 == 0) {
                cell.note = uint8_t(37 + (row * 7 + c * 5) % 24);
                cell.instrument = uint8_t(1 + c % count);
                cell.volume = uint8_t(0x10 + 32 + (c % 4) * 8); // volume 32..56
            } else if (row % 16 == 8) {
                cell.volume = uint8_t(0xC0 | (c % 16)); // panning across the field
            }
            cell.effect = row % 8 < 4 ? 0x4 : 0xA;
            cell.parameter = row % 8 < 4 ? 0x34 : 0x01;
        }
    }
    m.orders = {0, 0, 0, 0};
    return WriteXm(m);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

std::vector<BenchModule> Modules() {
    std::vector<BenchModule> list = {{"busy_4ch", BusyFourChannelModule()}};
    std::vector<uint8_t> wide = ThirtyTwoChannelModule();
    if (!wide.empty()) list.push_back({"endscroll_samples_32ch", wide});
    std::filesystem::path demo =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
        "assets/data/alefest.xm";
    if (std::filesystem::exists(demo)) list.push_back({"alefest_4ch", ReadFile(demo.string())});
    // The largest files of the real-module corpus, by size and by channels.
    for (const char* path : {"/usr/share/games/heroes/mod/endscroll.xm",
                             "/usr/share/games/solarwolf/data/music/arg.xm",
                             "/usr/share/games/heroes/mod/heroes09.xm"}) {
        if (std::filesystem::exists(path))
            list.push_back({std::filesystem::path(path).stem().string(), ReadFile(path)});
    }
    return list;
}

// The module played the demo's way (way 0) or the tracker's (TrackerFaithful).
void MixModule(benchmark::State& state, const BenchModule* module, uint32_t way) {
    if (!LoadOfflineModule(module->bytes.data(), module->bytes.size(), SourceMemory | way)) {
        state.SkipWithError("module rejected");
        return;
    }
    const double heapBytes = double(HeapBytesAllocated(DefaultPlayer.heap));
    const double channels = DefaultPlayer.song.channelCount;
    static int16_t block[1024 * 2];
    for (auto _ : state) {
        RenderNextBlock(block);
        benchmark::DoNotOptimize(block);
    }
    UnloadOfflineModule();
    // Seconds of audio made per second of time: the multiple of real time.
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * 1024 / 48000, benchmark::Counter::kIsRate);
    state.counters["channels"] = channels;
    state.counters["file_kb"] = double(module->bytes.size()) / 1024;
    state.counters["heap_kb"] = heapBytes / 1024;
    state.counters["heap_per_file"] = heapBytes / double(module->bytes.size());
}

int Checksums(double seconds) {
    for (const BenchModule& m : Modules()) {
        if (!LoadOfflineModule(m.bytes.data(), m.bytes.size(), SourceMemory)) {
            std::printf("%-12s rejected\n", m.name.c_str());
            continue;
        }
        uint64_t hash = 1469598103934665603ull;
        int16_t block[1024 * 2];
        uint32_t blocks = uint32_t(seconds * 48000 / 1024);
        for (uint32_t b = 0; b < blocks && RenderNextBlock(block); b++) {
            for (int16_t s : block)
                hash = (hash ^ uint16_t(s)) * 1099511628211ull;
        }
        UnloadOfflineModule();
        std::printf("%-12s %016llx\n", m.name.c_str(), static_cast<unsigned long long>(hash));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--write-32ch") == 0) {
        std::vector<uint8_t> m = ThirtyTwoChannelModule();
        FILE* f = m.empty() ? nullptr : std::fopen(argv[2], "wb");
        if (!f) return 1;
        bool ok = std::fwrite(m.data(), 1, m.size(), f) == m.size();
        return std::fclose(f) == 0 && ok ? 0 : 1;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--checksum") == 0) {
        if (argc >= 4 && std::strcmp(argv[3], "plain") == 0) MixWithVectorUnits = false;
        return Checksums(argc >= 3 ? std::atof(argv[2]) : 120);
    }
    static const std::vector<BenchModule> modules = Modules();
    for (const BenchModule& m : modules) {
        benchmark::RegisterBenchmark(("Mix/" + m.name).c_str(), MixModule, &m, 0u);
        benchmark::RegisterBenchmark(("Mix/" + m.name + "/tracker").c_str(), MixModule, &m,
                                     TrackerFaithful);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
