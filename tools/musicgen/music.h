// The demo's music as plain data: the song the generator composes, before it
// is written out as an XM module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int SongChannels = 4;

// The song's grid from the invitation on: 16 rows to the bar, 7 ticks a row
// at 125 BPM (50 ticks a second).
constexpr int SongBarRows = 16;
constexpr double SongRowSeconds = 7 / 50.0;

// The song's last pad chord is struck on this row of the last pattern and
// never cut; the coda in the pad's sample starts with the first empty order,
// this many seconds into the note, and rings out for CodaRingSeconds after
// its last chord lands, four orders (16 bars) later.
constexpr int CodaPadRow = 32;
constexpr double CodaStartSeconds = (64 - CodaPadRow) * SongRowSeconds;
constexpr double CodaRingSeconds = 7.0;
// How far into the pad's sample the held chord stays unchanged: every other
// pad note of the song must end before this (the generator checks it).
constexpr double PadChordSeconds = CodaStartSeconds + SongBarRows * SongRowSeconds - 0.3;

// One cell of a pattern, as the XM format stores it: note 1..96 (97 key-off),
// 1-based instrument, volume column byte, effect number and parameter.
struct MusicCell {
    uint8_t note = 0;
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct MusicPattern {
    int rows = 64;
    std::vector<MusicCell> cells; // rows x SongChannels, row by row
};

struct MusicEnvelopePoint {
    int x = 0; // tick
    int y = 0; // level
};

struct MusicEnvelope {
    std::vector<MusicEnvelopePoint> points; // empty: envelope off
    int sustain = -1;                       // point index, -1 none
    int loopStart = -1;                     // point indices, -1 no loop
    int loopEnd = -1;
};

// An instrument with its one sample. The sample is kept as floats in -1..1
// until it is written, in 8 or 16 bits.
struct MusicInstrument {
    std::string name;
    std::vector<float> wave;
    bool sixteenBit = true;
    uint32_t loopStart = 0;
    uint32_t loopLength = 0; // 0: no loop
    int volume = 64;
    int panning = 128;
    int relativeNote = 0;
    int finetune = 0;
    MusicEnvelope volumeEnvelope;
    MusicEnvelope panningEnvelope;
    int fadeout = 0; // as stored in the file (the player doubles it)
    int vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

struct MusicSong {
    int speed = 7; // default ticks per row (the first row sets its own)
    int bpm = 125;
    int restart = 0;
    std::vector<uint8_t> orders;
    std::vector<MusicPattern> patterns;
    std::vector<MusicInstrument> instruments;
};

// Instrument numbers (1-based, as the pattern cells use them).
enum : uint8_t {
    Kick = 1,
    Snare = 2,
    HiHat = 3,
    Bass = 4,
    Pad = 5,
    Lead = 6,
    Pluck = 7,
    Wind = 8,
};

// The eight synthesised instruments, in instrument-number order.
std::vector<MusicInstrument> SynthesizeInstruments();

// The pad's sample at the given rate (at A-3): the held chord the song's pad
// notes play, then the coda.
std::vector<float> RenderPadSample(double rate);

// Every pattern and the order table.
void ComposeSong(MusicSong& song);

// Relative note and finetune that make note xmNote (1 = C-0, 49 = C-4) play a
// sample at rate hz on the linear frequency table.
void TuneSample(MusicInstrument& instrument, double hz, int xmNote);

// The rate at which note xmNote plays a sample of this relative note and
// finetune, as the player computes it.
double ComputePlaybackRate(int xmNote, int relativeNote, int finetune);
