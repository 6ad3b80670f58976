// musicgen: composes the demo's music and writes it as an XM module.
//
//   musicgen OUT.xm                  write the module
//   musicgen --report IN.xm [OUT.wav]
//                                    render the module once through with the
//                                    player's offline entry, print each
//                                    order's peak and RMS level and the
//                                    clipped sample count, optionally keep
//                                    the audio as a WAV file
//   musicgen --seconds IN.xm ORDER   the same render, second by second from
//                                    the start of ORDER on: the song position
//                                    where each second starts, its peak and
//                                    its RMS level
//
// The output depends on nothing but this program: the same module, byte for
// byte, on every run.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/interface.h"
#include "player/offline.h"
#include "tools/musicgen/music.h"
#include "tools/xmwriter/xmwriter.h"

namespace {

// Turns the generated song into XM structures and writes them out, or plays a finished module back
// and measures it. For writing, WriteModule passes the song to ConvertSong, which narrows its ints
// and floats to the XM field sizes through ConvertSample and ConvertEnvelope. The two reports
// share the offline player's state: a module has to load before blocks are drawn, and
// RenderedPosition is read after each block to place it in the song. Both measure in 16-bit sample
// units and convert to decibels only for printing.
XmEnvelope ConvertEnvelope(const MusicEnvelope& e) {
    XmEnvelope x;
    for (const MusicEnvelopePoint& p : e.points)
        x.points.push_back({uint16_t(p.x), uint16_t(p.y)});
    // An envelope with fewer than two points gets none of the type bits, and its sustain and loop
    // indices are ignored. The bits add up: the bass volume envelope, with sustain point 2 and no
    // loop, becomes 1 + 2 = 3, and the pad's panning envelope, with loop 0 to 3 and no sustain,
    // becomes 1 + 4 = 5.
    if (e.points.size() >= 2) {
        x.type = 1;
        if (e.sustain >= 0) {
            x.type |= 2;
            x.sustainPoint = uint8_t(e.sustain);
        }
        if (e.loopStart >= 0) {
            x.type |= 4;
            x.loopStart = uint8_t(e.loopStart);
            x.loopEnd = uint8_t(e.loopEnd);
        }
    }
    return x;
}

XmSample ConvertSample(const MusicInstrument& in) {
    XmSample s;
    s.name = in.name;
    s.is16Bit = in.sixteenBit;
    // The scale is symmetric, so -1.0 becomes -32767 or -127 and the lowest integer value is never
    // produced. An 8-bit sample sits in the same int16_t array, but holds only -127..127: a level
    // of 0.98 becomes 32112 in 16 bits and 124 in 8 bits.
    double scale = in.sixteenBit ? 32767.0 : 127.0;
    s.data.reserve(in.wave.size());
    for (float v : in.wave) {
        // The clamp comes before the scaling, so that a value beyond full scale flattens at the
        // limit instead of wrapping round in the cast to int16_t.
        long q = std::lround(std::clamp(double(v), -1.0, 1.0) * scale);
        s.data.push_back(int16_t(q));
    }
    if (in.loopLength > 0) {
        s.loopType = 1;
        s.loopStart = in.loopStart;
        s.loopLength = in.loopLength;
    }
    s.volume = uint8_t(in.volume);
    s.panning = uint8_t(in.panning);
    s.relativeNote = int8_t(in.relativeNote);
    s.finetune = int8_t(in.finetune);
    return s;
}

XmModule ConvertSong(const MusicSong& song) {
    XmModule m;
    m.name = "";
    m.channels = SongChannels;
    m.restartPosition = uint16_t(song.restart);
    // Selects the XM linear frequency table. TuneSample works out relative notes and finetunes for
    // that table, so clearing this flag would put the instruments out of tune.
    m.flags = 1;
    // XM calls the ticks per row the tempo and keeps the BPM apart, so the song's speed of 7 goes
    // here and its 125 goes into the next field.
    m.tempo = uint16_t(song.speed);
    m.bpm = uint16_t(song.bpm);
    m.orders = song.orders;
    for (const MusicPattern& p : song.patterns) {
        XmPattern x;
        x.rows = uint16_t(p.rows);
        for (const MusicCell& c : p.cells)
            x.cells.push_back({c.note, c.instrument, c.volume, c.effect, c.param});
        m.patterns.push_back(x);
    }
    for (const MusicInstrument& in : song.instruments) {
        XmInstrument x = MakeXmInstrument(ConvertSample(in));
        x.name = in.name;
        x.volumeEnvelope = ConvertEnvelope(in.volumeEnvelope);
        x.panningEnvelope = ConvertEnvelope(in.panningEnvelope);
        x.fadeout = uint16_t(in.fadeout);
        x.autoVibratoType = uint8_t(in.vibratoType);
        x.autoVibratoSweep = uint8_t(in.vibratoSweep);
        x.autoVibratoDepth = uint8_t(in.vibratoDepth);
        x.autoVibratoRate = uint8_t(in.vibratoRate);
        m.instruments.push_back(x);
    }
    return m;
}

int WriteModule(const char* path) {
    MusicSong song;
    song.instruments = SynthesizeInstruments();
    ComposeSong(song);
    std::vector<uint8_t> bytes = WriteXm(ConvertSong(song));
    FILE* f = std::fopen(path, "wb");
    // The tests run in order: nothing is written without an open file, and the close counts as
    // part of the write because buffered bytes may reach the disk, and fail to, only then.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "musicgen: cannot write %s\n", path);
        return 1;
    }
    std::printf("%s: %zu bytes\n", path, bytes.size());
    return 0;
}

// Appends the low bytes of v, lowest first, whatever the byte order of the host. With 4 bytes,
// 48000 (0xBB80) becomes 80 BB 00 00. The count must not exceed 4, since a shift by 32 bits or
// more is undefined for a uint32_t.
void AppendLittleEndian(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Full scale is 32768, so 16384 gives about -6.0 dB. Zero would give minus infinity, which is why
// both reports print "silent" for a zero peak before they get here.
double ConvertToDecibels(double level) {
    return 20.0 * std::log10(level / 32768.0);
}

int ReportLevels(const char* modulePath, const char* wavPath) {
    FILE* f = std::fopen(modulePath, "rb");
    if (!f) {
        std::fprintf(stderr, "musicgen: cannot read %s\n", modulePath);
        return 1;
    }
    std::vector<uint8_t> image;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        image.insert(image.end(), buffer, buffer + n);
    std::fclose(f);
    if (!LoadOfflineModule(image.data(), image.size(), SourceMemory | PlayOnce)) {
        std::fprintf(stderr, "musicgen: the player rejects %s\n", modulePath);
        return 1;
    }
    struct OrderLevels {
        double peak = 0, squares = 0;
        long long samples = 0, clipped = 0;
    };
    std::vector<OrderLevels> orders;
    std::vector<int16_t> audio;
    int16_t block[2048];
    long long frames = 0;
    while (RenderNextBlock(block)) {
        // The order is the upper 16 bits of the position. It is read once the block is rendered,
        // so all 1024 frames count towards that one order, even where the block straddles a change
        // of order.
        unsigned order = RenderedPosition() >> 16;
        // The table grows to the highest order seen. An order that no block was counted for keeps
        // its zeros and prints as silent.
        if (order >= orders.size()) orders.resize(order + 1);
        OrderLevels& o = orders[order];
        for (int16_t s : block) {
            double a = std::fabs(double(s));
            o.peak = std::max(o.peak, a);
            o.squares += a * a;
            // Both ends count from 32767 in magnitude, so -32768 is included. A sample that
            // reaches the limit exactly counts as clipped too, as the output alone cannot tell the
            // two apart.
            o.clipped += (s >= 32767 || s <= -32767);
        }
        // Samples are counted per channel and frames per stereo pair. The RMS therefore averages
        // over left and right together, while the duration below divides frames by 48000.
        o.samples += 2048;
        frames += 1024;
        if (wavPath) audio.insert(audio.end(), block, block + 2048);
    }
    std::printf("| order | peak dBFS | RMS dBFS | RMS | clipped |\n|---:|---:|---:|---:|---:|\n");
    long long clipped = 0;
    for (size_t i = 0; i < orders.size(); ++i) {
        const OrderLevels& o = orders[i];
        double rms = o.samples ? std::sqrt(o.squares / o.samples) : 0;
        if (o.peak == 0)
            std::printf("| %zu | silent | silent | 0 | 0 |\n", i);
        else
            std::printf("| %zu | %.1f | %.1f | %.0f | %lld |\n", i, ConvertToDecibels(o.peak),
                        ConvertToDecibels(rms), rms, o.clipped);
        clipped += o.clipped;
    }
    std::printf("frames rendered: %lld (%.2f s), clipped samples: %lld\n", frames, frames / 48000.0,
                clipped);
    if (wavPath) {
        std::vector<uint8_t> wav;
        uint32_t data = uint32_t(audio.size() * 2);
        wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
        // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk
        // and 8 for the data chunk's header make 36, plus the audio.
        AppendLittleEndian(wav, 36 + data, 4);
        wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        AppendLittleEndian(wav, 16, 4);
        // Format 1 is plain PCM, followed by 2 channels, the sample rate, the bytes per second
        // (48000 * 4 = 192000), the 4 bytes of a stereo frame and the 16 bits of a sample.
        AppendLittleEndian(wav, 1, 2);
        AppendLittleEndian(wav, 2, 2);
        AppendLittleEndian(wav, 48000, 4);
        AppendLittleEndian(wav, 48000 * 4, 4);
        AppendLittleEndian(wav, 4, 2);
        AppendLittleEndian(wav, 16, 2);
        wav.insert(wav.end(), {'d', 'a', 't', 'a'});
        AppendLittleEndian(wav, data, 4);
        // The samples are copied as they lie in memory, which is the order WAV expects on a
        // little-endian host.
        const uint8_t* p = reinterpret_cast<const uint8_t*>(audio.data());
        wav.insert(wav.end(), p, p + data);
        FILE* w = std::fopen(wavPath, "wb");
        if (!w || std::fwrite(wav.data(), 1, wav.size(), w) != wav.size() || std::fclose(w) != 0) {
            std::fprintf(stderr, "musicgen: cannot write %s\n", wavPath);
            return 1;
        }
    }
    return 0;
}

// Levels second by second from the first block of firstOrder on, to look at
// how an ending sounds out.
int ReportSeconds(const char* modulePath, int firstOrder) {
    std::vector<uint8_t> image;
    if (FILE* f = std::fopen(modulePath, "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            image.insert(image.end(), buffer, buffer + n);
        std::fclose(f);
    }
    if (!LoadOfflineModule(image.data(), image.size(), SourceMemory | PlayOnce)) {
        std::fprintf(stderr, "musicgen: cannot play %s\n", modulePath);
        return 1;
    }
    std::printf("| second | from order.row | peak dBFS | RMS dBFS | RMS |\n"
                "|---:|---:|---:|---:|---:|\n");
    int16_t block[2048];
    bool started = false;
    long long frames = 0, second = 0;
    double peak = 0, squares = 0;
    uint32_t position = 0, first = 0;
    // Prints the second gathered so far from the captured totals. The count is in frames, hence
    // the 2.0 for two channels, and the last second may be shorter than 48000 frames. A count of
    // zero prints nothing, so an ORDER that is never reached leaves just the table's header.
    auto print = [&](long long count) {
        if (count == 0) return;
        double rms = std::sqrt(squares / (2.0 * count));
        if (peak == 0)
            std::printf("| %lld | %u.%u | silent | silent | 0 |\n", second, first >> 16,
                        first & 0xFFFF);
        else
            std::printf("| %lld | %u.%u | %.1f | %.1f | %.0f |\n", second, first >> 16,
                        first & 0xFFFF, ConvertToDecibels(peak), ConvertToDecibels(rms), rms);
    };
    while (RenderNextBlock(block)) {
        uint32_t end = RenderedPosition();
        // Here position is where the previous block ended and end is where this one did. A block
        // is skipped only if both lie before firstOrder, so the one that crosses into it is
        // measured whole, and the first row may name the tail of the order before. Once started,
        // the position is no longer tested.
        if (!started && int(position >> 16) < firstOrder && int(end >> 16) < firstOrder) {
            position = end;
            continue;
        }
        if (!started) first = position;
        started = true;
        for (int i = 0; i < 1024; ++i) {
            // A second is 46.875 blocks, so it usually ends inside one: the first ends 896 frames
            // into the 47th block. Testing before the frame is added puts that frame into the new
            // second, and a second completed by the very last frame is left to the print after the
            // loop.
            if (frames == 48000) {
                print(frames);
                ++second;
                frames = 0;
                peak = squares = 0;
                // Still the position at the start of this block, as it advances only after the
                // loop, so the printed row can be up to one block (about 21 ms) early.
                first = position;
            }
            for (int c = 0; c < 2; ++c) {
                double a = std::fabs(double(block[2 * i + c]));
                peak = std::max(peak, a);
                squares += a * a;
            }
            ++frames;
        }
        position = end;
    }
    print(frames);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A lone argument that starts with a dash falls through to the usage text, so a mistyped
    // option does not create a file of that name.
    if (argc == 2 && argv[1][0] != '-') return WriteModule(argv[1]);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--report") == 0)
        return ReportLevels(argv[2], argc == 4 ? argv[3] : nullptr);
    // atoi turns text that is not a number into 0, which reports from the start of the song.
    if (argc == 4 && std::strcmp(argv[1], "--seconds") == 0)
        return ReportSeconds(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: musicgen OUT.xm\n"
                         "       musicgen --report IN.xm [OUT.wav]\n"
                         "       musicgen --seconds IN.xm ORDER\n");
    // Exit code 2 marks a wrong command line, while 1 stands for a file that could not be read,
    // played or written.
    return 2;
}
