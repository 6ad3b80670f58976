// The eight instruments of the demo's music, synthesised from scratch.
//
// Tonal sounds are built additively, one exact cycle of L samples at a time,
// so that any whole number of cycles loops without a seam: a bright attack
// whose partials fade cycle by cycle (a filter closing, baked in), followed
// by one loop cycle at the final brightness. The pad is one long loop in
// which every partial makes a whole number of turns, so its chorus beating
// repeats seamlessly too. Drums are one-shots. All noise comes from one
// fixed-seed generator, so every run writes the same samples.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/musicgen/music.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// Native rate of the drum and noise samples: what note C-4 plays with
// relative note 28 and finetune 100, just above 44.1 kHz.
constexpr int DrumRelativeNote = 28;
constexpr int DrumFinetune = 100;

uint32_t NoiseState = 0x2545F491u;

// Uniform noise in -1..1 from a plain linear congruential generator.
double DrawNoise() {
    NoiseState = NoiseState * 1664525u + 1013904223u;
    return ((NoiseState >> 8) / double(1 << 24)) * 2.0 - 1.0;
}

double ComputeNoteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Magnitude of a two-pole low-pass at frequency f with corner fc.
double ComputeLowPassGain(double f, double fc) {
    double r = f / fc;
    return 1.0 / std::sqrt(1.0 + r * r * r * r);
}

void Normalize(std::vector<float>& wave, double peak) {
    double top = 0;
    for (float v : wave)
        top = std::max(top, double(std::fabs(v)));
    if (top <= 0) return;
    for (float& v : wave)
        v = float(v * peak / top);
}

// Short linear fades at both ends of a one-shot, so that its first and last
// samples are zero.
void FadeEnds(std::vector<float>& wave, int in, int out) {
    int n = int(wave.size());
    for (int i = 0; i < in && i < n; ++i)
        wave[i] *= float(i) / in;
    for (int i = 0; i < out && i < n; ++i)
        wave[n - 1 - i] *= float(i) / out;
}

// One-pole filters over a buffer, in place.
void FilterLowPass(std::vector<double>& x, double hz, double rate) {
    double a = 1.0 - std::exp(-2.0 * Pi * hz / rate), y = 0;
    for (double& v : x)
        v = y += a * (v - y);
}
void FilterHighPass(std::vector<double>& x, double hz, double rate) {
    double a = 1.0 - std::exp(-2.0 * Pi * hz / rate), y = 0;
    for (double& v : x) {
        y += a * (v - y);
        v -= y;
    }
}

// Harmonic amplitude and phase of a tonal sound at time t (seconds since the
// note began) for harmonic h of a fundamental f0.
struct Partial {
    double amplitude;
    double phase; // radians
};
using Spectrum = Partial (*)(int h, double f0, double t);

// A tonal sample of attackCycles evolving cycles followed by a loop of
// loopCycles cycles, each cycleLength samples long. Besides the main voice,
// each entry of detune adds a voice that makes that many more (or fewer)
// turns over the loop, at gain detuneGain: all voices close on themselves at
// the loop's end, so the chorus they make loops without a seam.
MusicInstrument BuildCycles(const char* name, Spectrum spectrum, int midi, int cycleLength,
                            int attackCycles, int harmonics, int loopCycles = 1,
                            std::vector<int> detune = {}, double detuneGain = 0.0) {
    MusicInstrument inst;
    inst.name = name;
    double f0 = ComputeNoteHz(midi);
    double rate = f0 * cycleLength;
    int attack = cycleLength * attackCycles;
    int total = attack + cycleLength * loopCycles;
    inst.wave.assign(total, 0.0f);
    struct Voice {
        double cyclesPerSample;
        double gain;
        double phase;
    };
    std::vector<Voice> voices = {{1.0 / cycleLength, 1.0, 0.0}};
    for (int d : detune)
        voices.push_back(
            {double(loopCycles + d) / loopCycles / cycleLength, detuneGain, DrawNoise() * Pi});
    for (int h = 1; h <= harmonics; ++h) {
        for (int i = 0; i < total; ++i) {
            // The loop keeps the brightness of the moment it starts.
            double t = std::min(i, attack) / rate;
            Partial p = spectrum(h, f0, t);
            if (p.amplitude == 0) continue;
            double sum = 0;
            for (const Voice& v : voices) {
                // Whole turns are taken out before the multiplication by 2 pi so
                // that the phase stays exact over long samples.
                double turns = h * v.cyclesPerSample * i;
                sum += v.gain *
                       std::sin(2.0 * Pi * (turns - std::floor(turns)) + p.phase + h * v.phase);
            }
            inst.wave[i] += float(p.amplitude * sum);
        }
    }
    Normalize(inst.wave, 0.98);
    inst.loopStart = attack;
    inst.loopLength = cycleLength * loopCycles;
    TuneSample(inst, rate, midi - 11);
    return inst;
}

// Bass: a saw with a strong fundamental, its filter closing from bright to
// round over the first quarter second.
Partial ShapeBassPartial(int h, double f0, double t) {
    double fc = 260.0 + 2400.0 * std::exp(-t / 0.07);
    double a = ComputeLowPassGain(h * f0, fc) / h;
    if (h == 1) a *= 1.6;
    return {a, 0.0};
}

// Lead: saw and square blended (odd partials stronger), settling from a
// bright onset to a mellow sustain.
Partial ShapeLeadPartial(int h, double f0, double t) {
    double fc = 1900.0 + 4200.0 * std::exp(-t / 0.12);
    double a = ComputeLowPassGain(h * f0, fc) / h * ((h & 1) ? 1.0 : 0.45);
    return {a, 0.0};
}

// Pluck for arpeggios and echoes: a 25% pulse with a fast filter decay.
Partial ShapePluckPartial(int h, double f0, double t) {
    double fc = 1300.0 + 6500.0 * std::exp(-t / 0.035);
    double a = std::sin(Pi * h * 0.25) / h * ComputeLowPassGain(h * f0, fc);
    return {a, Pi / 2};
}

MusicInstrument BuildKick() {
    MusicInstrument inst;
    inst.name = "kick";
    double rate = ComputePlaybackRate(49, DrumRelativeNote, DrumFinetune);
    int n = int(0.42 * rate);
    std::vector<double> click(n, 0.0);
    for (int i = 0; i < n; ++i)
        click[i] = DrawNoise() * std::exp(-i / rate / 0.0025);
    FilterLowPass(click, 3500, rate);
    inst.wave.resize(n);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = i / rate;
        double hz = 46.0 + 115.0 * std::exp(-t / 0.032) + 90.0 * std::exp(-t / 0.005);
        phase += 2.0 * Pi * hz / rate;
        double body = std::sin(phase) * std::exp(-t / 0.20);
        double v = body + 0.5 * click[i];
        inst.wave[i] = float(std::tanh(1.6 * v));
    }
    FadeEnds(inst.wave, 8, int(0.03 * rate));
    Normalize(inst.wave, 0.98);
    inst.relativeNote = DrumRelativeNote;
    inst.finetune = DrumFinetune;
    return inst;
}

MusicInstrument BuildSnare() {
    MusicInstrument inst;
    inst.name = "snare";
    inst.sixteenBit = false;
    double rate = ComputePlaybackRate(49, DrumRelativeNote, DrumFinetune);
    int n = int(0.28 * rate);
    std::vector<double> noise(n);
    for (double& v : noise)
        v = DrawNoise();
    FilterHighPass(noise, 900, rate);
    FilterLowPass(noise, 9000, rate);
    inst.wave.resize(n);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = i / rate;
        phase += 2.0 * Pi * (178.0 + 70.0 * std::exp(-t / 0.012)) / rate;
        double body = (std::sin(phase) + 0.35 * std::sin(1.87 * phase)) * std::exp(-t / 0.045);
        double rattle = noise[i] * (0.9 * std::exp(-t / 0.075) + 0.25 * std::exp(-t / 0.012));
        inst.wave[i] = float(0.8 * body + 1.4 * rattle);
    }
    FadeEnds(inst.wave, 4, int(0.04 * rate));
    Normalize(inst.wave, 0.98);
    inst.relativeNote = DrumRelativeNote;
    inst.finetune = DrumFinetune;
    return inst;
}

MusicInstrument BuildHiHat() {
    MusicInstrument inst;
    inst.name = "hihat";
    inst.sixteenBit = false;
    double rate = ComputePlaybackRate(49, DrumRelativeNote, DrumFinetune);
    int n = int(0.16 * rate);
    // Six detuned square waves at inharmonic ratios give the metallic ring;
    // white noise gives the hiss. Both only above a few kHz.
    const double metal[6] = {317.0, 421.3, 527.7, 612.1, 797.9, 939.5};
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) {
        double t = i / rate, m = 0;
        for (double hz : metal)
            m += std::sin(2.0 * Pi * hz * 2.1 * t) > 0 ? 1.0 : -1.0;
        x[i] = 0.12 * m + 0.9 * DrawNoise();
    }
    FilterHighPass(x, 6000, rate);
    FilterHighPass(x, 6000, rate);
    inst.wave.resize(n);
    for (int i = 0; i < n; ++i) {
        double t = i / rate;
        inst.wave[i] = float(x[i] * (std::exp(-t / 0.030) + 0.15 * std::exp(-t / 0.09)));
    }
    FadeEnds(inst.wave, 2, int(0.03 * rate));
    Normalize(inst.wave, 0.98);
    inst.relativeNote = DrumRelativeNote;
    inst.finetune = DrumFinetune;
    return inst;
}

// Wind: band-passed noise looped over one second; the last part of the
// buffer is cross-faded into its start so the loop has no seam. Played low
// it is the intro's space wind, slid up it is a riser, high it is a crash.
MusicInstrument BuildWind() {
    MusicInstrument inst;
    inst.name = "wind";
    inst.sixteenBit = false;
    double rate = ComputePlaybackRate(49, DrumRelativeNote, DrumFinetune);
    int n = int(rate), fade = 4096;
    std::vector<double> x(n + fade);
    // State-variable band-pass at 1.1 kHz, wide, then two low-pass poles so
    // that little is left above 4 kHz: played an octave down, the mixer's
    // linear interpolation would otherwise mirror the top of it as hiss.
    double low = 0, band = 0, f = 2.0 * std::sin(Pi * 1100.0 / rate), q = 0.9;
    for (double& v : x) {
        double in = DrawNoise();
        low += f * band;
        double high = in - low - q * band;
        band += f * high;
        v = band;
    }
    FilterLowPass(x, 2500, rate);
    FilterLowPass(x, 2500, rate);
    // Equal-power cross-fade: the two noises are unrelated, so a linear one
    // would dip by 3 dB in its middle once a loop.
    inst.wave.resize(n);
    for (int i = 0; i < n; ++i)
        inst.wave[i] = float(x[i]);
    for (int i = 0; i < fade; ++i) {
        double a = 0.5 * Pi * i / fade;
        inst.wave[i] = float(std::sin(a) * x[i] + std::cos(a) * x[n + i]);
    }
    Normalize(inst.wave, 0.98);
    inst.loopStart = 0;
    inst.loopLength = n;
    inst.relativeNote = DrumRelativeNote;
    inst.finetune = DrumFinetune;
    return inst;
}

// Pad: a power chord (root, fifth, octave, twelfth), each voice three soft
// saws detuned a few cents either way. Being only fifths and octaves it fits
// major and minor chords alike: the thirds come from the arpeggio, the lead
// and the bass. The sample is long and unlooped: after the chord that every
// pad note plays comes the coda that only the song's last pad note reaches
// (coda.cpp). It is kept at about 12 kHz at A-3, enough for a sound rolled
// off from 1.5 kHz, so that the coda's 47 seconds fit.
MusicInstrument BuildPad() {
    MusicInstrument inst;
    inst.name = "pad";
    const int a3 = 46;
    TuneSample(inst, 12000.0, a3);
    inst.wave = RenderPadSample(ComputePlaybackRate(a3, inst.relativeNote, inst.finetune));
    // The noise draws the looped pad used to take for its phases, so that the
    // instruments made after it keep their noise.
    for (int v = 0; v < 12; ++v) {
        const double ratio[4] = {1.0, 1.5, 2.0, 3.0};
        double hz =
            220.0 * ratio[v / 3] * (256 * ratio[v / 3] + (v % 3 - 1)) / (256 * ratio[v / 3]);
        for (int h = 1; h * hz < 7000.0; ++h)
            DrawNoise();
    }
    return inst;
}

} // namespace

double ComputePlaybackRate(int xmNote, int relativeNote, int finetune) {
    // The player's linear-table period and frequency, in floating point.
    int n = xmNote - 1 + relativeNote;
    int period = 7680 - 64 * n - finetune / 2;
    return std::round(8363.0 * std::pow(2.0, (4608.0 - period) / 768.0));
}

void TuneSample(MusicInstrument& instrument, double hz, int xmNote) {
    double semitones = 12.0 * std::log2(hz / 8363.0) - (xmNote - 49);
    int units = int(std::lround(semitones * 128.0));
    int rel = int(std::floor((units + 64) / 128.0));
    int fine = units - rel * 128;
    instrument.relativeNote = rel;
    instrument.finetune = std::clamp(fine, -128, 127);
}

std::vector<MusicInstrument> SynthesizeInstruments() {
    NoiseState = 0x2545F491u;
    std::vector<MusicInstrument> all;

    MusicInstrument kick = BuildKick();
    kick.volume = 64;
    all.push_back(kick);

    MusicInstrument snare = BuildSnare();
    snare.volume = 48;
    all.push_back(snare);

    MusicInstrument hat = BuildHiHat();
    hat.volume = 26;
    hat.panning = 150;
    all.push_back(hat);

    // Bass: A-1 at 800 samples a cycle; the pluck decays to a sustain that a
    // key-off releases within a few ticks.
    MusicInstrument bass = BuildCycles("bass", ShapeBassPartial, 33, 800, 16, 100);
    bass.volume = 50;
    bass.volumeEnvelope.points = {{0, 64}, {8, 50}, {40, 40}, {44, 0}};
    bass.volumeEnvelope.sustain = 2;
    all.push_back(bass);

    // Pad: no attack of its own (chord changes should not dip) and a slow
    // stereo drift from a looping panning envelope. Its last note is never
    // let go: the coda at the end of its sample ends the song by itself.
    MusicInstrument pad = BuildPad();
    pad.volume = 40;
    pad.volumeEnvelope.points = {{0, 64}, {1, 64}};
    pad.panningEnvelope.points = {{0, 32}, {24, 44}, {72, 20}, {96, 32}};
    pad.panningEnvelope.loopStart = 0;
    pad.panningEnvelope.loopEnd = 3;
    pad.fadeout = 19;
    all.push_back(pad);

    // Lead: A-4 at 100 samples a cycle; a soft onset, a sustain, a short release
    // and a delayed vibrato.
    // Two voices a turn either side over a 128-cycle loop: a slow chorus.
    MusicInstrument lead =
        BuildCycles("lead", ShapeLeadPartial, 69, 100, 132, 26, 128, {-1, 1}, 0.45);
    lead.volume = 50;
    lead.panning = 112;
    lead.volumeEnvelope.points = {{0, 40}, {2, 64}, {12, 54}, {40, 48}, {46, 0}};
    lead.volumeEnvelope.sustain = 3;
    lead.vibratoType = 0;
    lead.vibratoSweep = 50;
    lead.vibratoDepth = 10;
    lead.vibratoRate = 24;
    all.push_back(lead);

    // Pluck: 8-bit pulse; decays to silence by itself.
    MusicInstrument pluck = BuildCycles("pluck", ShapePluckPartial, 69, 100, 88, 22);
    pluck.sixteenBit = false;
    pluck.volume = 40;
    pluck.panning = 150;
    pluck.volumeEnvelope.points = {{0, 64}, {6, 44}, {30, 20}, {90, 0}};
    all.push_back(pluck);

    // Wind: like the pad, let go with a key-off it dies away slowly.
    MusicInstrument wind = BuildWind();
    wind.volume = 32;
    wind.volumeEnvelope.points = {{0, 64}, {1, 64}};
    wind.fadeout = 19;
    all.push_back(wind);
    return all;
}
