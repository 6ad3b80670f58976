// The pad's sample, and the coda that lives at its end.
//
// Every pad chord of the song plays the start of this sample: the pad's
// power chord on A, held. The last pad note of the song, A minor on row 32
// of the last pattern, is never cut: the orders after it are empty, so the
// sample plays on, and from the second bar of the first empty order the
// chord opens into the coda written out below. The coda follows the song's
// grid (16 rows to the bar, 0.14 s a row), so its bars fall on the rows the
// show counts: four orders of the theme over a slow pulse while the word END
// tumbles, a cadence over E, and a rolled A major chord that lands on the
// first row of order 26, when the error console appears, and rings out to
// nothing before the demo closes.
//
// It is rendered at the pad's own rate (about 12 kHz at A-3) so that the
// whole of it, some 47 seconds, fits in the module.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/musicgen/music.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// The coda's own noise, so that the other instruments' noise does not move
// when the coda changes.
uint32_t CodaNoiseState = 0x6C078965u;

double DrawCodaNoise() {
    CodaNoiseState = CodaNoiseState * 1664525u + 1013904223u;
    return ((CodaNoiseState >> 8) / double(1 << 24)) * 2.0 - 1.0;
}

double ComputeHz(int xmNote) {
    // 49 = C-4, 46 = A-3 = 220 Hz.
    return 220.0 * std::pow(2.0, (xmNote - 46) / 12.0);
}

double ComputeLowPass(double f, double fc) {
    double r = f / fc;
    return 1.0 / std::sqrt(1.0 + r * r * r * r);
}

// A sine partial added into out from sample i0 for n samples, its amplitude
// taken from gain(k) at each sample k since i0. The phase turns by a rotation,
// which stays exact enough over the few seconds of one note.
template <typename Gain>
void AddPartial(std::vector<double>& out, long i0, long n, double hz, double rate, double phase,
                Gain gain) {
    if (hz >= 0.45 * rate) return;
    double w = 2.0 * Pi * hz / rate;
    double c = std::cos(phase), s = std::sin(phase);
    const double cw = std::cos(w), sw = std::sin(w);
    long end = std::min<long>(i0 + n, long(out.size()));
    for (long i = std::max<long>(i0, 0), k = i - i0; i < end; ++i, ++k) {
        if (k > 0 && k % 4096 == 0) {
            // Re-anchor the rotation now and then.
            double a = phase + w * k;
            c = std::cos(a);
            s = std::sin(a);
        }
        out[i] += gain(k) * s;
        double c2 = c * cw - s * sw;
        s = s * cw + c * sw;
        c = c2;
    }
}

// Rise over attack seconds, hold, and fall over release seconds (raised
// cosine both ways) for a note of the given length.
double ShapeNote(double t, double length, double attack, double release) {
    double a = attack > 0 && t < attack ? 0.5 - 0.5 * std::cos(Pi * t / attack) : 1.0;
    double r = 1.0;
    if (t > length)
        r = 0.0;
    else if (t > length - release)
        r = 0.5 + 0.5 * std::cos(Pi * (t - (length - release)) / release);
    return a * r;
}

struct CodaTrack {
    double rate;
    double start; // seconds of the coda's bar 0 in the sample
    std::vector<double> mix;
    long At(double seconds) const { return long(std::lround(seconds * rate)); }
    double BarTime(int bar, int row = 0) const {
        return start + bar * SongBarRows * SongRowSeconds + row * SongRowSeconds;
    }
};

// Saw stack of the pad: each voice three soft saws, one in tune and two
// detuned a few cents either way, the partials rolled off from 1.5 kHz.
void AddPadVoice(CodaTrack& track, double t0, double length, double hz, double gain, double attack,
                 double release) {
    const double detune[3] = {1.0, 1.0 + 1.0 / 256, 1.0 - 1.0 / 256};
    const double weight[3] = {1.0, 0.8, 0.8};
    long i0 = track.At(t0), n = track.At(length);
    double rate = track.rate;
    for (int d = 0; d < 3; ++d) {
        double f = hz * detune[d];
        for (int h = 1; h * f < 5000.0; ++h) {
            double a = gain * weight[d] * ComputeLowPass(h * f, 1500.0) / h;
            double phase = DrawCodaNoise() * Pi;
            AddPartial(track.mix, i0, n, h * f, rate, phase,
                       [&](long k) { return a * ShapeNote(k / rate, length, attack, release); });
        }
    }
}

// A pad chord: intervals in semitones above a root, each with its weight.
struct Voicing {
    int intervals[4];
    double weights[4];
};
constexpr Voicing PowerChord{{0, 7, 12, 19}, {1.0, 0.75, 0.5, 0.18}};
constexpr Voicing MinorChord{{0, 7, 12, 15}, {1.0, 0.7, 0.5, 0.42}};
constexpr Voicing MajorChord{{0, 7, 12, 16}, {1.0, 0.7, 0.5, 0.42}};
constexpr Voicing SuspendedChord{{0, 7, 12, 17}, {1.0, 0.7, 0.5, 0.42}};

void AddPadChord(CodaTrack& track, double t0, double length, int root, const Voicing& v,
                 double gain, double attack, double release) {
    for (int i = 0; i < 4; ++i)
        AddPadVoice(track, t0, length, ComputeHz(root + v.intervals[i]), gain * v.weights[i],
                    attack, release);
}

// Bass: a saw whose filter closes from bright to round, dying over tau.
void AddBassNote(CodaTrack& track, double t0, double length, int note, double gain, double tau,
                 double release = 0.12) {
    double hz = ComputeHz(note), rate = track.rate;
    long i0 = track.At(t0), n = track.At(length);
    for (int h = 1; h <= 40 && h * hz < 3000.0; ++h) {
        double a = gain / h * (h == 1 ? 1.6 : 1.0);
        AddPartial(track.mix, i0, n, h * hz, rate, 0.0, [&](long k) {
            double t = k / rate;
            double fc = 240.0 + 1600.0 * std::exp(-t / 0.08);
            return a * ComputeLowPass(h * hz, fc) * std::exp(-t / tau) *
                   ShapeNote(t, length, 0.004, release);
        });
    }
}

// Bell: a struck tone with a few inharmonic partials, the upper ones dying
// first, and its echoes three rows apart.
void AddBell(CodaTrack& track, double t0, int note, double gain, int echoes = 2) {
    struct BellPartial {
        double ratio, amplitude, tau;
    };
    const BellPartial partials[] = {
        {1.0, 1.0, 1.5}, {2.0, 0.32, 0.8}, {2.76, 0.22, 0.55}, {4.07, 0.1, 0.3}, {5.4, 0.06, 0.18}};
    double hz = ComputeHz(note), rate = track.rate;
    for (int e = 0; e <= echoes; ++e) {
        double t = t0 + e * 3 * SongRowSeconds, g = gain * std::pow(0.42, e);
        double length = 5.0;
        for (const BellPartial& p : partials) {
            AddPartial(track.mix, track.At(t), track.At(length), hz * p.ratio, rate, 0.0,
                       [&](long k) {
                           double s = k / rate;
                           return g * p.amplitude * std::exp(-s / p.tau) *
                                  ShapeNote(s, length, 0.003, 0.5);
                       });
        }
    }
}

// Soft kick: a falling sine with a short thump of low noise.
void AddKick(CodaTrack& track, double t0, double gain) {
    double rate = track.rate, phase = 0, click = 0;
    long i0 = track.At(t0), n = track.At(0.4);
    for (long k = 0; k < n && i0 + k < long(track.mix.size()); ++k) {
        double t = k / rate;
        double hz = 44.0 + 100.0 * std::exp(-t / 0.03) + 60.0 * std::exp(-t / 0.006);
        phase += 2.0 * Pi * hz / rate;
        click += 0.3 * (DrawCodaNoise() - click);
        double v = std::sin(phase) * std::exp(-t / 0.16) + 0.25 * click * std::exp(-t / 0.004);
        track.mix[i0 + k] += gain * std::tanh(1.4 * v) * ShapeNote(t, 0.4, 0.001, 0.05);
    }
}

// Noise through a band-pass whose centre moves from hz0 to hz1, its level
// following level(t) for t in 0..1 over the length.
template <typename Level>
void AddNoiseSweep(CodaTrack& track, double t0, double length, double hz0, double hz1,
                   Level level) {
    double rate = track.rate, low = 0, band = 0;
    long i0 = track.At(t0), n = track.At(length);
    for (long k = 0; k < n && i0 + k < long(track.mix.size()); ++k) {
        double u = double(k) / n;
        double hz = hz0 * std::pow(hz1 / hz0, u);
        double f = 2.0 * std::sin(Pi * std::min(hz, 0.2 * rate) / rate);
        low += f * band;
        double high = DrawCodaNoise() - low - 0.7 * band;
        band += f * high;
        track.mix[i0 + k] += level(u) * band;
    }
}

// A look-ahead limiter: the level above threshold is pressed down, the gain
// falling over a few milliseconds before each peak and coming back over a
// fifth of a second, so the coda carries without its strokes standing out.
void LimitPeaks(std::vector<double>& x, double rate, double threshold) {
    const long n = long(x.size()), reach = long(0.005 * rate);
    std::vector<double> gain(n, 1.0);
    for (long i = 0; i < n; ++i) {
        double a = std::fabs(x[i]);
        if (a <= threshold) continue;
        double g = threshold / a;
        for (long k = std::max(0L, i - reach); k <= std::min(n - 1, i + reach); ++k)
            gain[k] = std::min(gain[k], g);
    }
    const double attack = 1.0 - std::exp(-1.0 / (0.003 * rate));
    const double release = 1.0 - std::exp(-1.0 / (0.2 * rate));
    for (long i = n - 2; i >= 0; --i)
        gain[i] = std::min(gain[i], gain[i + 1] + (1.0 - gain[i + 1]) * attack);
    for (long i = 1; i < n; ++i)
        gain[i] = std::min(gain[i], gain[i - 1] + (1.0 - gain[i - 1]) * release);
    for (long i = 0; i < n; ++i)
        x[i] *= gain[i];
}

struct CodaBar {
    int root; // pad root, A-3 band
    const Voicing* chord;
    int bass;           // bass note
    const char* melody; // one token per row: note name or "."
};

// Note number from a name such as "A-4" or "C#5".
int ParseCodaNote(const char* s) {
    static const char letters[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
    for (int i = 0; i < 12; ++i)
        if (letters[2 * i] == s[0] && letters[2 * i + 1] == s[1]) return (s[2] - '0') * 12 + i + 1;
    std::fprintf(stderr, "musicgen: bad coda note %s\n", s);
    std::exit(1);
}

// The coda, bar by bar from the first empty order. Bar 0 is the song's last
// chord, still held; the theme returns in bar 1.
// Pad roots in the band from E-3 up, bass roots from E-1 up.
const int A3 = 46, C4 = 49, D4 = 51, E3 = 41, F3 = 42, G3 = 44;
const int A1 = 22, C2 = 25, D2 = 27, E1 = 17, F1 = 18, G1 = 20;
const CodaBar Bars[16] = {
    // order 22
    {A3, &PowerChord, A1, ". . . . . . . . . . . . . . . ."},
    {A3, &MinorChord, A1, "E-5 . . . . . D-5 . C-5 . . . D-5 . E-5 ."},
    {F3, &MajorChord, F1, "F-5 . . . . . . . A-4 . . . C-5 . . ."},
    {G3, &MajorChord, G1, "D-5 . . . . . . . B-4 . . . G-4 . . ."},
    // order 23
    {C4, &MajorChord, C2, "E-5 . . . . . D-5 . C-5 . . . D-5 . E-5 ."},
    {G3, &MajorChord, G1, "D-5 . . . . . . . B-4 . . . G-4 . . ."},
    {A3, &MinorChord, A1, "C-5 . . . . . B-4 . A-4 . . . E-5 . . ."},
    {F3, &MajorChord, F1, "F-5 . . . . . . . E-5 . . . D-5 . . ."},
    // order 24
    {D4, &MinorChord, D2, "A-5 . . . . . G-5 . F-5 . . . E-5 . . ."},
    {G3, &MajorChord, G1, "D-5 . . . . . E-5 . F-5 . . . G-5 . . ."},
    {C4, &MajorChord, C2, "E-5 . . . . . . . C-5 . . . E-5 . G-5 ."},
    {A3, &MinorChord, A1, "A-5 . . . . . . . . . . . G-5 . E-5 ."},
    // order 25: the cadence
    {F3, &MajorChord, F1, "F-5 . . . E-5 . D-5 . C-5 . . . A-4 . . ."},
    {G3, &MajorChord, G1, "B-4 . . . . . C-5 . D-5 . . . . . . ."},
    {E3, &SuspendedChord, E1, "E-5 . . . . . . . . . . . . . . ."},
    {E3, &MajorChord, E1, "D-5 . . . . . . . B-4 . . . G#4 . . ."},
};

} // namespace

std::vector<float> RenderPadSample(double rate) {
    CodaNoiseState = 0x6C078965u;
    CodaTrack track;
    track.rate = rate;
    track.start = CodaStartSeconds;
    const double bar = SongBarRows * SongRowSeconds;
    const double final = track.BarTime(16);
    const double end = final + CodaRingSeconds;
    track.mix.assign(size_t(track.At(end)), 0.0);

    // The held chord: what every pad note of the song plays. It is the
    // first bar's chord too, and gives way to the second bar's.
    const double changeAt = track.BarTime(1);
    AddPadChord(track, 0.0, changeAt + 0.3, A3, PowerChord, 1.0, 0.004, 0.6);

    // The rest is the coda, in a track of its own until it is mixed in at
    // the level the sample allows.
    CodaTrack held = track;
    std::fill(track.mix.begin(), track.mix.end(), 0.0);

    // Level of the pad through the coda: it grows from the held chord into
    // the theme and stays up through the cadence.
    for (int b = 1; b < 16; ++b) {
        const CodaBar& c = Bars[b];
        double t = track.BarTime(b) - 0.3;
        double g = b < 4 ? 1.0 : 1.1;
        AddPadChord(track, t, bar + 0.6, c.root, *c.chord, g, 0.3, 0.6);
    }
    // The final chord: A major, rolled upwards over four rows, dying away.
    {
        double t = final;
        const double ring = CodaRingSeconds;
        for (int i = 0; i < 4; ++i) {
            int note = A3 + MajorChord.intervals[i];
            double hz = ComputeHz(note), g = 1.5 * MajorChord.weights[i];
            const double detune[3] = {1.0, 1.0 + 1.0 / 256, 1.0 - 1.0 / 256};
            const double weight[3] = {1.0, 0.8, 0.8};
            for (int d = 0; d < 3; ++d)
                for (int h = 1; h * hz * detune[d] < 5000.0; ++h) {
                    double f = h * hz * detune[d];
                    double a = g * weight[d] * ComputeLowPass(f, 1500.0) / h;
                    AddPartial(track.mix, track.At(t - 0.05), track.At(ring + 0.05), f, rate,
                               DrawCodaNoise() * Pi, [&](long k) {
                                   double s = k / rate - 0.05;
                                   double attack =
                                       s < 0 ? 0.5 - 0.5 * std::cos(Pi * (s + 0.05) / 0.05) : 1;
                                   double decay = s < 0.6 ? 1.0 : std::exp(-(s - 0.6) / 1.2);
                                   return a * attack * decay * ShapeNote(s + 0.05, ring, 0, 2.0);
                               });
                }
        }
    }

    // Bass: one long root a bar in the first order, then a pulse on the
    // half bars, walking more in the cadence.
    for (int b = 1; b < 16; ++b) {
        const CodaBar& c = Bars[b];
        double t = track.BarTime(b);
        if (b < 4) {
            AddBassNote(track, t, bar, c.bass, 0.9, 1.2);
        } else if (b < 12) {
            AddBassNote(track, t, 8 * SongRowSeconds, c.bass, 1.0, 0.7);
            AddBassNote(track, t + 8 * SongRowSeconds, 6 * SongRowSeconds, c.bass + 12, 0.7, 0.5);
            AddBassNote(track, t + 14 * SongRowSeconds, 2 * SongRowSeconds, c.bass, 0.6, 0.3);
        } else {
            for (int r = 0; r < 16; r += 4)
                AddBassNote(track, t + r * SongRowSeconds, 4 * SongRowSeconds,
                            r == 8 ? c.bass + 12 : c.bass, r ? 0.75 : 1.0, 0.4);
        }
    }
    AddBassNote(track, final, CodaRingSeconds - 0.5, A1, 1.3, 1.3, 2.0);
    AddBassNote(track, final, CodaRingSeconds - 0.5, A1 + 12, 0.5, 1.1, 2.0);

    // The theme on the bells.
    for (int b = 1; b < 16; ++b) {
        const char* s = Bars[b].melody;
        for (int row = 0; *s; ++row) {
            while (*s == ' ')
                ++s;
            if (*s != '.') {
                AddBell(track, track.BarTime(b, row), ParseCodaNote(s), b >= 12 ? 0.5 : 0.42);
                s += 3;
            } else {
                ++s;
            }
        }
    }
    // The last chord on the bells, rolled: A, C#, E, A.
    const int roll[4] = {ParseCodaNote("A-4"), ParseCodaNote("C#5"), ParseCodaNote("E-5"),
                         ParseCodaNote("A-5")};
    for (int i = 0; i < 4; ++i)
        AddBell(track, final + i * SongRowSeconds, roll[i], 0.45, 0);

    // The pulse: a soft kick on the half bars from the second order on, a
    // roll in the last half bar, and a deep one under the last chord.
    for (int b = 4; b < 16; ++b) {
        AddKick(track, track.BarTime(b), 0.8);
        if (b < 15) AddKick(track, track.BarTime(b, 8), 0.6);
    }
    const int rollRows[] = {8, 10, 12, 13, 14, 15};
    for (int i = 0; i < 6; ++i)
        AddKick(track, track.BarTime(15, rollRows[i]), 0.4 + 0.08 * i);
    AddKick(track, final, 1.1);

    // A rising breath of wind over the last bar, and a soft crash with the
    // last chord.
    AddNoiseSweep(track, track.BarTime(15), bar, 300.0, 2400.0,
                  [](double u) { return 0.5 * u * u; });
    AddNoiseSweep(track, final, 4.0, 2400.0, 700.0,
                  [](double u) { return 0.35 * std::exp(-u * 5.0) * (1.0 - u); });

    // The held chord keeps the level the song's pad notes were mixed at; the
    // coda, heard through the same channel volume, is as loud as the sample
    // allows.
    double rawPeak = 0;
    for (double v : track.mix)
        rawPeak = std::max(rawPeak, std::fabs(v));
    LimitPeaks(track.mix, rate, 0.4 * rawPeak);
    double chordPeak = 0, codaPeak = 0;
    for (double v : held.mix)
        chordPeak = std::max(chordPeak, std::fabs(v));
    const double scale = 0.98 / chordPeak;
    for (double v : track.mix)
        codaPeak = std::max(codaPeak, std::fabs(v));
    // Where the coda takes over from the held chord the two overlap: the
    // coda's scale comes down until their sum stays below full scale too.
    double codaScale = 0.98 / codaPeak;
    for (;;) {
        double peak = 0;
        for (size_t i = 0; i < track.mix.size(); ++i)
            peak = std::max(peak, std::fabs(held.mix[i] * scale + track.mix[i] * codaScale));
        if (peak <= 0.99) break;
        codaScale *= 0.98;
    }
    std::vector<float> wave(track.mix.size());
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = float(held.mix[i] * scale + track.mix[i] * codaScale);
    // The first and last samples are silent, so that neither end clicks.
    wave.front() = 0.0f;
    wave.back() = 0.0f;
    return wave;
}
