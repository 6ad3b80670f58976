// Small modules that each isolate one place where the demo's way of playing
// and the tracker's way differ: one channel (two for a few), a looped sine
// of 64 samples (131 Hz at C-4), speed 6 at BPM 125 (120 ms a row).
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "player/effect_numbers.h"
#include "tools/xmwriter/xmwriter.h"

// A looped 16-bit sine, one cycle in 64 samples.
inline XmSample SineSample(uint8_t volume = 64) {
    XmSample s;
    s.is16Bit = true;
    for (int i = 0; i < 64; ++i)
        s.data.push_back(int16_t(std::lround(16000 * std::sin(2 * M_PI * i / 64))));
    s.loopType = 1;
    s.loopStart = 0;
    s.loopLength = 64;
    s.volume = volume;
    return s;
}

// One pattern of the given rows on the given channels, the sine as
// instrument 1.
inline XmModule SineModule(uint16_t rows, uint16_t channels = 1) {
    XmModule m = MakeXmModule(channels, rows);
    m.tempo = 6;
    m.bpm = 125;
    m.instruments.push_back(MakeXmInstrument(SineSample()));
    return m;
}

struct FeatureModule {
    const char* name;
    XmModule module;
};

// A note faded in through the lowest volumes: C01, C02, C04, C08, C10, then
// C20 and C40, four rows each.
inline XmModule LowVolumesModule() {
    XmModule m = SineModule(28);
    const uint8_t volumes[] = {1, 2, 4, 8, 16, 32, 64};
    for (int i = 0; i < 7; ++i)
        XmCellAt(m, 0, uint16_t(4 * i), 0) = {uint8_t(i == 0 ? 49 : 0), uint8_t(i == 0 ? 1 : 0), 0,
                                              EffectSetVolume, volumes[i]};
    return m;
}

// A note with K03 on its own row: heard for three ticks, then released
// (no volume envelope, so it stops).
inline XmModule KeyOffTickModule() {
    XmModule m = SineModule(8);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, EffectKeyOff, 0x03};
    return m;
}

// A note released on row 4 (no volume envelope), then given a volume on
// row 8 and an instrument number on row 12.
inline XmModule KeyOffThenVolumeModule() {
    XmModule m = SineModule(16);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0, 0};
    XmCellAt(m, 0, 4, 0) = {KeyOffNote, 0, 0, 0, 0};
    XmCellAt(m, 0, 8, 0) = {0, 0, 0, EffectSetVolume, 0x30};
    XmCellAt(m, 0, 12, 0) = {0, 1, 0, 0, 0};
    return m;
}

// Key-offs that come with a volume (row 4, volume column 0x30: 32) and with
// an instrument number (row 8), no volume envelope.
inline XmModule KeyOffWithVolumeModule() {
    XmModule m = SineModule(12);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0, 0};
    XmCellAt(m, 0, 4, 0) = {KeyOffNote, 0, 0x30, 0, 0};
    XmCellAt(m, 0, 8, 0) = {KeyOffNote, 1, 0, 0, 0};
    return m;
}

// An instrument whose volume envelope is one point at level 32: half volume,
// and a key-off on row 8 goes on at that level (the fadeout is 0).
inline XmModule OnePointEnvelopeModule() {
    XmModule m = SineModule(16);
    XmInstrument& ins = m.instruments[0];
    ins.volumeEnvelope.points = {{0, 32}};
    ins.volumeEnvelope.type = 1;
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0, 0};
    XmCellAt(m, 0, 8, 0) = {KeyOffNote, 0, 0, 0, 0};
    return m;
}

// A note with an effect on row 0, the effect held on every later row with
// the parameter held.
inline XmModule HeldEffectModule(uint16_t rows, uint8_t effect, uint8_t parameter, uint8_t held) {
    XmModule m = SineModule(rows);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, effect, parameter};
    for (uint16_t r = 1; r < rows; ++r)
        XmCellAt(m, 0, r, 0) = {0, 0, 0, effect, held};
    return m;
}

// Vibrato 484 held for 16 rows.
inline XmModule VibratoModule() {
    return HeldEffectModule(16, EffectVibrato, 0x84, 0x00);
}

// Arpeggio 037 held for 8 rows.
inline XmModule ArpeggioModule() {
    return HeldEffectModule(8, EffectArpeggio, 0x37, 0x37);
}

// E5F with a note on row 0, the same note plain on row 8.
inline XmModule FinetuneCommandModule() {
    XmModule m = SineModule(16);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, EffectExtended, 0x5F};
    XmCellAt(m, 0, 8, 0) = {49, 1, 0, 0, 0};
    return m;
}

// A full-volume note slid down by the volume column's 62 on rows 1 to 7.
inline XmModule VolumeColumnSlideModule() {
    XmModule m = SineModule(8);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0x50, 0, 0};
    for (uint16_t r = 1; r < 8; ++r)
        XmCellAt(m, 0, r, 0) = {0, 0, 0x62, 0, 0};
    return m;
}

// A note on row 0, then on row 4 a note with an offset (920: 8192) far
// beyond the end of a 4000-sample sample played without loop.
inline XmModule OffsetPastEndModule() {
    XmModule m = SineModule(12);
    XmSample s = SineSample();
    s.loopType = 0;
    s.loopLength = 0;
    std::vector<int16_t> cycle = s.data;
    s.data.clear();
    for (int i = 0; i < 4000 / 64; ++i)
        s.data.insert(s.data.end(), cycle.begin(), cycle.end());
    m.instruments[0] = MakeXmInstrument(s);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0, 0};
    XmCellAt(m, 0, 2, 0) = {49, 1, 0, EffectSampleOffset, 0x20};
    return m;
}

// Tremor T21 held for 8 rows.
inline XmModule TremorModule() {
    return HeldEffectModule(8, EffectTremor, 0x21, 0x00);
}

// A note faded out by H02 on rows 1 to 12 (global volume 64 down by 2 a
// tick); the slide is on the second channel, so the first channel hears it
// only through the global volume.
inline XmModule GlobalVolumeSlideModule() {
    XmModule m = SineModule(16, 2);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0, 0};
    for (uint16_t r = 1; r <= 12; ++r)
        XmCellAt(m, 0, r, 1) = {0, 0, 0, EffectGlobalVolumeSlide, 0x02};
    return m;
}

// F00 on row 0 of a song of 16 rows with a note on every fourth.
inline XmModule SpeedZeroModule() {
    XmModule m = SineModule(16);
    for (uint16_t r = 0; r < 16; r += 4)
        XmCellAt(m, 0, r, 0) = {uint8_t(49 + r), 1, 0, 0, 0};
    XmCellAt(m, 0, 0, 0).effect = EffectSpeed;
    return m;
}

inline std::vector<FeatureModule> FeatureModules() {
    return {
        {"low_volumes", LowVolumesModule()},
        {"key_off_tick", KeyOffTickModule()},
        {"key_off_then_volume", KeyOffThenVolumeModule()},
        {"key_off_with_volume", KeyOffWithVolumeModule()},
        {"one_point_envelope", OnePointEnvelopeModule()},
        {"vibrato", VibratoModule()},
        {"arpeggio", ArpeggioModule()},
        {"finetune_command", FinetuneCommandModule()},
        {"volume_column_slide", VolumeColumnSlideModule()},
        {"offset_past_end", OffsetPastEndModule()},
        {"tremor", TremorModule()},
        {"global_volume_slide", GlobalVolumeSlideModule()},
        {"speed_zero", SpeedZeroModule()},
    };
}
