// The seed modules of the fuzz target: small modules that between them use
// every effect, both frequency tables, every loop type, 8-bit, 16-bit and
// compressed samples, envelopes with sustain and loops, auto-vibrato, missing
// patterns and patterns without data. The player tests play them too.
#pragma once

#include <cstdint>

#include "tools/xmwriter/xmwriter.h"

// Builds small modules from numbers drawn off one shared generator, SeedState. FuzzSeedModule
// restarts it from the seed number, so a seed gives the same module whichever were built before
// it. Instruments and their samples draw from the same sequence ahead of the pattern cells, so
// adding or moving a single draw changes what follows it.
constexpr int FuzzSeedCount = 24;

inline uint32_t SeedState = 12345;
// Gives 0 to n - 1, so n must not be 0. Uses the upper half of the state because the low bits of
// such a generator repeat after a few steps.
inline uint32_t SeedRandom(uint32_t n) {
    SeedState = SeedState * 1103515245u + 12345u;
    return (SeedState >> 16) % n;
}

inline XmSample SeedWave(bool sixteen, uint8_t loopType, bool compressed, uint32_t length) {
    XmSample s;
    s.is16Bit = sixteen;
    s.compress4Bit = compressed && !sixteen;
    for (uint32_t i = 0; i < length; i++) {
        // 37 is odd, so i * 37 passes through all 64 remainders before repeating: v spans -32 to
        // 31, scaled to -28800..27900 for 16-bit data and -96..93 for 8-bit.
        int v = int((i * 37) % 64) - 32;
        s.data.push_back(int16_t(sixteen ? v * 900 : v * 3));
    }
    s.loopType = loopType;
    s.loopStart = length / 4;
    s.loopLength = loopType ? length / 2 : 0;
    s.volume = uint8_t(32 + SeedRandom(33));
    s.finetune = int8_t(SeedRandom(256));
    s.panning = uint8_t(SeedRandom(256));
    s.relativeNote = int8_t(int(SeedRandom(25)) - 12);
    return s;
}

inline XmInstrument SeedInstrument(int kind) {
    XmInstrument ins;
    ins.samples.push_back(
        SeedWave(kind & 1, uint8_t(kind % 3), kind == 4, 64 + 32 * uint32_t(kind)));
    if (kind % 2 == 0) ins.samples.push_back(SeedWave(true, 1, false, 100));
    // Odd kinds have a single sample, so both halves of the keymap give 0; even kinds play their
    // second sample from entry 48 up.
    for (int n = 0; n < 96; n++)
        ins.keymap[n] = uint8_t(n < 48 ? 0 : ins.samples.size() - 1);
    ins.volumeEnvelope.points = {{0, 0}, {4, 64}, {10, 40}, {20, 50}, {40, 0}};
    // 1 switches the envelope on, 2 adds the sustain point and 4 the loop: kinds 0 to 4 get 1, 3,
    // 5, 7 and 1.
    ins.volumeEnvelope.type = uint8_t(1 | (kind & 1 ? 2 : 0) | (kind & 2 ? 4 : 0));
    ins.volumeEnvelope.sustainPoint = 2;
    ins.volumeEnvelope.loopStart = 1;
    ins.volumeEnvelope.loopEnd = 3;
    ins.panningEnvelope.points = {{0, 32}, {8, 0}, {16, 64}};
    ins.panningEnvelope.type = kind & 4 ? 5 : 1;
    ins.panningEnvelope.loopEnd = 2;
    ins.autoVibratoType = uint8_t(kind % 4);
    ins.autoVibratoSweep = uint8_t(kind * 3);
    ins.autoVibratoDepth = uint8_t(kind * 2);
    ins.autoVibratoRate = uint8_t(kind * 5);
    ins.fadeout = uint16_t(kind * 300);
    return ins;
}

inline XmModule FuzzSeedModule(int seed) {
    SeedState = uint32_t(seed * 7919 + 1);
    uint16_t channels = uint16_t(1 + SeedRandom(8));
    XmModule m = MakeXmModule(channels, uint16_t(8 + SeedRandom(24)));
    m.flags = seed % 3 == 2 ? 0 : 1;
    m.tempo = uint16_t(1 + SeedRandom(8));
    m.bpm = uint16_t(60 + SeedRandom(150));
    m.patterns.push_back(m.patterns[0]);
    m.patterns[1].rows = 16;
    // The copied cells were sized for pattern 0's 8 to 31 rows, so they are replaced to match 16.
    m.patterns[1].cells.assign(16 * channels, XmCell{});
    m.orders = {0, 1, 0, uint8_t(seed % 4 == 0 ? 3 : 1)}; // 3: a missing pattern
    m.restartPosition = uint16_t(SeedRandom(4));
    if (seed % 5 == 1) m.patterns[1].hasData = false;
    for (int k = 0; k < 5; k++)
        m.instruments.push_back(SeedInstrument(k));
    m.instruments.push_back(XmInstrument{}); // sample-less, 29-byte header
    for (size_t p = 0; p < m.patterns.size(); p++) {
        if (!m.patterns[p].hasData) continue;
        for (uint16_t row = 0; row < m.patterns[p].rows; row++) {
            for (uint16_t c = 0; c < channels; c++) {
                if (SeedRandom(3) == 0) continue;
                XmCell& cell = XmCellAt(m, p, row, c);
                uint32_t r = SeedRandom(10);
                cell.note = uint8_t(r < 7 ? 1 + SeedRandom(96) : r == 7 ? 97 : 0);
                // 0 names no instrument, 6 the sample-less one and 7 one past the last.
                cell.instrument = uint8_t(SeedRandom(8));
                cell.volume = uint8_t(SeedRandom(3) ? 0 : SeedRandom(256));
                cell.effect = uint8_t(SeedRandom(0x23));
                cell.parameter = uint8_t(SeedRandom(256));
                // Keep most jumps and breaks inside the song, so it plays on.
                if (cell.effect == 0xB) cell.parameter = uint8_t(SeedRandom(5));
                if (cell.effect == 0xD) cell.parameter = uint8_t(SeedRandom(0x20));
                if (cell.effect == 0xF && cell.parameter == 0) cell.parameter = 6;
            }
        }
    }
    return m;
}
