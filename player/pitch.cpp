#include "player/pitch.h"

#include <cmath>
#include <cstdlib>

int32_t LinearPeriod(int32_t n, int32_t finetune) {
    return 7680 - 64 * n - finetune / 2;
}

// The Amiga table's period of a whole note: 1712 for note 48 (C-4), doubling
// every octave down.
static int32_t AmigaNotePeriod(int32_t k) {
    return int32_t(std::lround(13.375 * std::exp2((132.0 - k) / 12.0)));
}

int32_t AmigaPeriod(int32_t n, int32_t finetune) {
    int32_t p = AmigaNotePeriod(n);
    int32_t m = finetune >= 0 ? n + 1 : n - 1;
    return p + std::abs(finetune) * (AmigaNotePeriod(m) - p) / 128;
}

uint32_t PeriodFrequency(bool linearTable, int32_t period, int32_t pitchOffset) {
    int64_t q = int64_t(period) + pitchOffset;
    if (q <= 0) return 40;
    if (linearTable) {
        double f = 8363.0 * std::exp2((4608.0 - period + pitchOffset) / 768.0);
        // A period far below the note range would ask for an absurd frequency;
        // keep it within what the mixer's step can hold.
        if (f > 2.0e9) f = 2.0e9;
        return uint32_t(std::lround(f));
    }
    return uint32_t(14317456 / q);
}

// Quarter wave of the auto-vibrato sine, 64 x sin(pi x i / 128), i = 0..64.
static const int8_t AutoVibratoSine[65] = {
    0,  2,  3,  5,  6,  8,  9,  11, 12, 14, 16, 17, 19, 20, 22, 23, 24, 26, 27, 29, 30, 32,
    33, 34, 36, 37, 38, 39, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56,
    56, 57, 58, 59, 59, 60, 60, 61, 61, 62, 62, 62, 63, 63, 63, 64, 64, 64, 64, 64, 64};

int32_t AutoVibratoWave(uint8_t type, uint32_t position) {
    int32_t pos = int32_t(position & 255);
    switch (type) {
    case 0: {
        int32_t k = pos % 128;
        if (k > 64) k = 128 - k;
        int32_t w = AutoVibratoSine[k];
        return pos >= 128 ? -w : w;
    }
    case 1:
        return pos < 128 ? 64 : -64;
    case 2:
        // floor(-pos / 2): pos is never negative, so this is -(pos + 1) / 2
        // rounded towards minus infinity.
        return pos < 128 ? -((pos + 1) / 2) : (256 - pos) / 2;
    default:
        return pos <= 128 ? pos / 2 : -((256 - pos + 1) / 2);
    }
}

#include "player/channel.h"
#include "player/mixer.h"
#include "player/module.h"
#include "player/quirks.h"

static int64_t Clamp(int64_t v, int64_t low, int64_t high) {
    return v < low ? low : v > high ? high : v;
}

static void ApplyAutoVibrato(ChannelState& c, const InstrumentRecord& instrument) {
    int32_t w = AutoVibratoWave(instrument.autoVibratoType, uint32_t(c.autoVibratoPosition));
    int32_t a = int32_t(instrument.autoVibratoDepth) * w;
    int32_t sweep = instrument.autoVibratoSweep;
    if (sweep != 0) a = int32_t(int64_t(a) * c.autoVibratoSweepCounter / sweep);
    c.pitchOffset += a >> 6;
    c.autoVibratoSweepCounter =
        c.autoVibratoSweepCounter < sweep ? c.autoVibratoSweepCounter + 1 : sweep;
    c.autoVibratoPosition = (c.autoVibratoPosition + instrument.autoVibratoRate) & 255;
    c.updateFlags |= FrequencyFlag;
}

void UpdateVoiceVolume(const SongState& song, ChannelState& c) {
    // Volume and global volume are never clamped where effects change them,
    // so the product is clamped here. Each factor is limited first so that
    // the product cannot overflow; beyond 2^24 it is far past the clamp.
    int64_t a = Clamp(int64_t(c.volume) + c.volumeOffset, -(1 << 24), 1 << 24);
    int64_t g = Clamp(song.GlobalVolume, -(1 << 24), 1 << 24);
    int64_t x = Clamp(a * 255 * g, 0, 1044480);
    // Envelope levels beyond 64 (from a malformed envelope) would give a V
    // above what the mixer's gains can take. The product is at most
    // 255 x 2^34 for levels in range, and far from overflowing beyond them.
    int64_t levels = Clamp(int64_t(c.volumeEnvelope.level), -(1 << 16), 1 << 16) *
                     Clamp(int64_t(c.fadeoutLevel), -(1 << 17), 1 << 17);
    int64_t product = x * levels;
    if (song.quirks & CoarseFinalVolume) {
        SetVoiceVolume(c.voice, int32_t(Clamp(product >> 35, 0, 127)));
    } else {
        // The same scale (everything at its maximum, a product of 255 x 2^34,
        // gives 127 x 128) without rounding down to V first: volume 1 of 64
        // still sounds. Clamped to that maximum first, the product cannot
        // overflow the multiplication.
        constexpr int64_t FullScale = int64_t(255) << 34;
        SetVoiceFineVolume(c.voice, int32_t(Clamp(product, 0, FullScale) * 16256 / FullScale));
    }
}

void UpdateVoice(SongState& song, ChannelState& c, const SampleRecord* sample,
                 const InstrumentRecord& instrument) {
    ApplyAutoVibrato(c, instrument);
    if (c.updateFlags & TriggerFlag) c.voice = StartVoice(song.voices, c.voice, sample);
    if (c.updateFlags & VolumeFlag) UpdateVoiceVolume(song, c);
    if (c.updateFlags & PanningFlag) {
        int64_t pan = c.panning;
        int64_t distance = pan >= 128 ? pan - 128 : 128 - pan;
        int64_t p = pan + (int64_t(c.panningEnvelope.level) - 32) * ((128 - distance) >> 5);
        SetVoicePanning(c.voice, int32_t(Clamp(p, 0, 255)));
    }
    SetVoiceFrequency(c.voice, PeriodFrequency(song.frequencyFlags & 1, c.period, c.pitchOffset));
}
