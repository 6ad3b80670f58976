#include "player/effects.h"

#include <iterator>

#include "player/effect_numbers.h"
#include "player/envelope.h"
#include "player/mixer.h"
#include "player/pitch.h"
#include "player/quirks.h"
#include "player/tempo.h"

static bool Quirk(const SongState& song, uint32_t quirk) {
    return (song.quirks & quirk) != 0;
}

// Everything one channel's handlers work on during one tick.
struct TickContext {
    SongState& song;
    ChannelState& channel;
    const PatternCell& cell;
    SampleRecord* sample;
    const InstrumentRecord& instrument;
    uint8_t x; // high nibble of the parameter
    uint8_t y; // low nibble
    // Period, volume and panning as they were before the row's note and
    // instrument took effect: the note delay goes back to them.
    int32_t rowStartPeriod;
    int32_t rowStartVolume;
    int32_t rowStartPanning;
};

using EffectHandler = void (*)(TickContext&);

// A cell's note that plays (1..96), rather than none or a key-off.
static bool PlaysNote(const PatternCell& cell) {
    return cell.note >= 1 && cell.note < KeyOffNote;
}

// The cell slides to its note (3xx, 5xy or the volume column's Fx) instead
// of starting it.
static bool SlidesToNote(const PatternCell& cell) {
    return cell.effect == EffectTonePortamento || cell.effect == EffectTonePortamentoVolumeSlide ||
           cell.volume >= 0xF0;
}

// Volumes, periods and panning are never clamped where the effects change
// them, but a slide that runs for hours must not overflow: they stop at a
// bound far outside any range a note can use.
static int32_t Bounded(int64_t v) {
    constexpr int64_t Bound = int64_t(1) << 30;
    return int32_t(v < -Bound ? -Bound : v > Bound ? Bound : v);
}

static const InstrumentRecord NoInstrument{};

const InstrumentRecord& ChannelInstrument(const SongState& song, const ChannelState& channel) {
    if (song.instruments == nullptr || channel.instrumentIndex >= song.instrumentCount)
        return NoInstrument;
    return song.instruments[channel.instrumentIndex];
}

SampleRecord* ChannelSample(const InstrumentRecord& instrument, const ChannelState& channel) {
    uint8_t number = channel.lastNote < 96 ? instrument.keymap[channel.lastNote] : 16;
    if (number >= 16 || instrument.samples[number] == nullptr) return EmptySample;
    return instrument.samples[number];
}

int32_t NotePeriod(const SongState& song, int32_t n, int32_t finetune) {
    return (song.frequencyFlags & 1) ? LinearPeriod(n, finetune) : AmigaPeriod(n, finetune);
}

// Sine of the vibrato and tremolo, 127 x sin(pi x i / 32), half a wave.
static const uint8_t WaveSine[32] = {0,   12,  25,  37,  49,  60,  71,  81,  90,  98,  106,
                                     112, 117, 122, 125, 126, 127, 126, 125, 122, 117, 112,
                                     106, 98,  90,  81,  71,  60,  49,  37,  25,  12};

// The tracker's vibrato wave, 255 x sin(pi x i / 32), half a wave.
static const uint8_t VibratoSine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                        224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                        212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// The oscillator on a wave whose peak is top, sine the half wave of its
// sine (WaveSine for 127, VibratoSine for 255).
static int32_t WaveValue(uint8_t& position, uint8_t speed, uint8_t depth, uint8_t waveform,
                         const uint8_t (&sine)[32], int32_t top) {
    int32_t p = position & 63;
    int32_t value;
    switch (waveform & 3) {
    case 0:
        value = p < 32 ? sine[p] : -sine[p - 32];
        break;
    case 1:
        // A falling ramp: +top at the start of the cycle down to -top at its
        // last step, crossing zero at the middle like the other waves.
        value = top - (2 * top * p) / 63;
        break;
    default:
        value = p < 32 ? top : -top;
        break;
    }
    position = uint8_t((p + speed) & 63);
    return (value * int8_t(depth)) >> 5;
}

int32_t WaveValue(uint8_t& position, uint8_t speed, uint8_t depth, uint8_t waveform) {
    return WaveValue(position, speed, depth, waveform, WaveSine, 127);
}

static void VibratoStep(TickContext& t) {
    ChannelState& c = t.channel;
    if (Quirk(t.song, ShallowVibrato)) {
        c.pitchOffset = WaveValue(c.vibrato.position, c.vibrato.speed, c.vibrato.depth,
                                  c.waveformControl & 15) >>
                        1;
    } else {
        // The tracker swings the period by (wave x depth) >> 5 on a wave of
        // +-255, lengthening it (lowering the pitch) in the first half.
        int32_t delta = WaveValue(c.vibrato.position, c.vibrato.speed, c.vibrato.depth,
                                  c.waveformControl, VibratoSine, 255);
        // A longer period is a lower pitch: on the linear table the pitch
        // offset counts the other way round.
        c.pitchOffset = (t.song.frequencyFlags & 1) ? -delta : delta;
    }
    c.updateFlags |= FrequencyFlag;
}

// The vibrato's first-tick step. The tracker leaves the tick that starts a
// note at the note's own pitch, and on the first tick of a later row it
// bends the pitch by the wave where it stands, moving on only on the ticks
// after.
static void VibratoFirstStep(TickContext& t) {
    if (Quirk(t.song, ShallowVibrato)) {
        VibratoStep(t);
        return;
    }
    if (t.channel.updateFlags & TriggerFlag) return;
    uint8_t position = t.channel.vibrato.position;
    VibratoStep(t);
    t.channel.vibrato.position = position;
}

static void TremoloStep(TickContext& t) {
    ChannelState& c = t.channel;
    c.volumeOffset =
        WaveValue(c.tremolo.position, c.tremolo.speed, c.tremolo.depth, c.waveformControl >> 4);
    c.updateFlags |= VolumeFlag;
}

static void TonePortamentoStep(TickContext& t) {
    ChannelState& c = t.channel;
    c.updateFlags |= FrequencyFlag;
    int64_t speed = 4 * c.tonePortamentoSpeed;
    int64_t distance = int64_t(c.portamentoTarget) - c.period;
    if (distance > speed) {
        c.period += int32_t(speed);
    } else if (distance < -speed) {
        c.period -= int32_t(speed);
    } else {
        c.period = c.portamentoTarget;
    }
}

static void VolumeSlide(TickContext& t) {
    ChannelState& c = t.channel;
    uint8_t x = c.volumeSlideMemory >> 4, y = c.volumeSlideMemory & 15;
    c.volume = Bounded(int64_t(c.volume) + (x > 0 ? x : -y));
    c.updateFlags |= VolumeFlag;
}

static void TremorStep(TickContext& t) {
    ChannelState& c = t.channel;
    c.updateFlags |= VolumeFlag;
    uint8_t count = c.tremorCounter;
    c.tremorMuted = count > c.tremorOn;
    if (c.tremorMuted) c.volumeOffset = -c.volume;
    c.tremorCounter = count > c.tremorOn + c.tremorOff ? 0 : uint8_t(count + 1);
}

static void ArpeggioStep(TickContext& t) {
    ChannelState& c = t.channel;
    // The tracker counts the ticks left in the row: at speed 3 and 6 the
    // arpeggio goes 0, +y, +x.
    uint32_t tick = uint32_t(t.song.tick);
    uint32_t speed = uint32_t(t.song.speed);
    uint32_t phase =
        Quirk(t.song, ArpeggioByTick) || speed == 0 ? tick % 3 : (speed - tick % speed) % 3;
    int32_t semitones = phase == 1 ? t.x : phase == 2 ? t.y : 0;
    if (t.song.frequencyFlags & 1) {
        c.pitchOffset = semitones * 64;
    } else {
        int32_t finetune = t.sample->finetune;
        c.pitchOffset = AmigaPeriod(c.note + semitones, finetune) - AmigaPeriod(c.note, finetune);
    }
    c.updateFlags |= FrequencyFlag;
}

static void RetriggerStep(TickContext& t) {
    ChannelState& c = t.channel;
    uint8_t interval = c.retriggerInterval;
    if (interval == 0 || uint32_t(t.song.tick) % interval != 0) return;
    c.updateFlags |= TriggerFlag;
    if (c.retriggerVolumeChange == 0) return;
    c.updateFlags |= VolumeFlag;
    int64_t v = c.volume;
    switch (c.retriggerVolumeChange) {
    case 1:
        v -= 1;
        break;
    case 2:
        v -= 2;
        break;
    case 3:
        v -= 4;
        break;
    case 4:
        v -= 8;
        break;
    case 5:
        v -= 16;
        break;
    case 6:
        v = v * 2 / 3;
        break;
    case 7:
        v >>= 1;
        break;
    case 8:
        break;
    case 9:
        v += 1;
        break;
    case 10:
        v += 2;
        break;
    case 11:
        v += 4;
        break;
    case 12:
        v += 8;
        break;
    case 13:
        v += 16;
        break;
    case 14:
        v = (3 * v) >> 1;
        break;
    default:
        v *= 2;
        break;
    }
    c.volume = Bounded(v);
}

// What a new instrument number and a delayed note both start over.
static void RestartNoteState(ChannelState& c) {
    c.fadeoutLevel = 65536;
    c.volumeEnvelope.tick = c.volumeEnvelope.nextPoint = c.volumeEnvelope.slope = 0;
    c.panningEnvelope.tick = c.panningEnvelope.nextPoint = c.panningEnvelope.slope = 0;
    c.autoVibratoSweepCounter = 0;
    c.autoVibratoPosition = 0;
    c.keyOff = 0;
    c.volumeEnvelope.ended = 0;
    c.panningEnvelope.ended = 0;
    // Waveforms 4 and up keep running across notes.
    if ((c.waveformControl & 15) < 4) c.vibrato.position = 0;
    if ((c.waveformControl >> 4) < 4) c.tremolo.position = 0;
}

// The key is released: the envelopes go past their sustain and the fadeout
// starts. The tracker silences a note without volume envelope by its volume,
// which the cell and later rows may set again.
static void ReleaseKey(TickContext& t) {
    ChannelState& c = t.channel;
    // The key-off byte counts releases; it stays non-zero however many come.
    if (c.keyOff < 255) c.keyOff += 1;
    if (!Quirk(t.song, KeyOffSilencesEnvelopeless) && !(t.instrument.volumeType & EnvelopeOn)) {
        c.volume = 0;
        c.updateFlags |= VolumeFlag;
    }
}

// The fadeout of a released key, one tick's worth. The tracker fades only
// notes with a volume envelope.
static void FadeOut(TickContext& t) {
    ChannelState& c = t.channel;
    if (!c.keyOff) return;
    if (!Quirk(t.song, KeyOffSilencesEnvelopeless) && !(t.instrument.volumeType & EnvelopeOn))
        return;
    uint16_t fadeout = t.instrument.fadeout;
    c.fadeoutLevel = c.fadeoutLevel > fadeout ? c.fadeoutLevel - fadeout : 0;
    c.updateFlags |= VolumeFlag;
}

static void KeyOffLater(TickContext& t) {
    if (!Quirk(t.song, KeyOffOnFirstTick) && t.song.tick == t.cell.parameter) ReleaseKey(t);
}

// ---- Volume column ----

static void VolumeColumnFirstTick(TickContext& t) {
    ChannelState& c = t.channel;
    uint8_t v = t.cell.volume, y = v & 15;
    if (v >= 0x10 && v <= 0x50) {
        c.volume = v - 16;
    } else if (v < 0x60) {
        // nothing
    } else if (v < 0x80 && !Quirk(t.song, VolumeColumnSlideOnFirstTick)) {
        // The tracker slides 6x and 7x on later ticks only.
    } else if (v < 0x70 || (v >= 0x80 && v < 0x90)) {
        c.volume = Bounded(int64_t(c.volume) - y);
    } else if (v < 0x80 || (v >= 0x90 && v < 0xA0)) {
        c.volume = Bounded(int64_t(c.volume) + y);
    } else if (v < 0xB0) {
        c.vibrato.speed = y;
    } else if (v < 0xC0) {
        c.vibrato.depth = y;
    } else if (v < 0xD0) {
        c.panning = y * 16;
        c.updateFlags |= PanningFlag;
    } else if (v < 0xE0) {
        c.panning = Bounded(int64_t(c.panning) - y);
        c.updateFlags |= PanningFlag;
    } else if (v < 0xF0) {
        c.panning = Bounded(int64_t(c.panning) + y);
        c.updateFlags |= PanningFlag;
    } else {
        if (y > 0) c.tonePortamentoSpeed = uint8_t(y * 16);
        c.updateFlags &= uint8_t(~TriggerFlag);
        c.portamentoTarget = c.notePeriod;
    }
}

static void VolumeColumnLaterTick(TickContext& t) {
    ChannelState& c = t.channel;
    uint8_t v = t.cell.volume, y = v & 15;
    switch (v >> 4) {
    case 0x6:
        c.volume = Bounded(int64_t(c.volume) - y);
        c.updateFlags |= VolumeFlag;
        break;
    case 0x7:
        c.volume = Bounded(int64_t(c.volume) + y);
        c.updateFlags |= VolumeFlag;
        break;
    case 0xB:
        c.vibrato.depth = y;
        VibratoStep(t);
        break;
    case 0xD:
        c.panning = Bounded(int64_t(c.panning) - y);
        c.updateFlags |= PanningFlag;
        break;
    case 0xE:
        c.panning = Bounded(int64_t(c.panning) + y);
        c.updateFlags |= PanningFlag;
        break;
    case 0xF:
        TonePortamentoStep(t);
        break;
    default:
        break;
    }
}

// ---- Effects, first tick ----

static void Nothing(TickContext&) {}

static void PortamentoFirst(TickContext& t) {
    if (t.cell.parameter) t.channel.portamentoMemory = t.cell.parameter;
}

static void TonePortamentoFirst(TickContext& t) {
    ChannelState& c = t.channel;
    if (t.cell.parameter) c.tonePortamentoSpeed = t.cell.parameter;
    c.portamentoTarget = c.notePeriod;
    c.updateFlags &= uint8_t(~(TriggerFlag | FrequencyFlag));
}

static void VibratoFirst(TickContext& t) {
    ChannelState& c = t.channel;
    if (t.x > 0) c.vibrato.speed = t.x;
    if (t.y > 0) c.vibrato.depth = t.y;
    VibratoFirstStep(t);
}

static void TonePortamentoSlideFirst(TickContext& t) {
    ChannelState& c = t.channel;
    if (t.cell.parameter) c.volumeSlideMemory = t.cell.parameter;
    c.portamentoTarget = c.notePeriod;
    c.updateFlags &= uint8_t(~(TriggerFlag | FrequencyFlag));
}

static void VibratoSlideFirst(TickContext& t) {
    if (t.cell.parameter) t.channel.volumeSlideMemory = t.cell.parameter;
    VibratoFirstStep(t);
}

static void TremoloFirst(TickContext& t) {
    ChannelState& c = t.channel;
    if (t.x > 0) c.tremolo.speed = t.x;
    if (t.y > 0) c.tremolo.depth = t.y;
}

static void SetPanningFirst(TickContext& t) {
    t.channel.panning = t.cell.parameter;
    t.channel.updateFlags |= PanningFlag;
}

static void SampleOffsetFirst(TickContext& t) {
    ChannelState& c = t.channel;
    if (t.cell.parameter) c.offsetMemory = t.cell.parameter * 256;
    if (!Quirk(t.song, OffsetPastEndRewinds)) {
        // The tracker applies the offset to the row's note only. A note
        // started at or beyond the sample's end stops at once: the channel
        // moves on to a voice without sound, and what played fades out.
        if (!(c.updateFlags & TriggerFlag)) return;
        if (uint32_t(c.offsetMemory) < t.sample->length) {
            c.voice->startOffset = c.offsetMemory;
        } else {
            c.updateFlags &= uint8_t(~TriggerFlag);
            c.voice = StartVoice(t.song.voices, c.voice, EmptySample);
        }
        return;
    }
    uint64_t end = uint64_t(t.sample->loopStart) + t.sample->loopLength;
    if (uint64_t(c.offsetMemory) < end) {
        c.voice->startOffset = c.offsetMemory;
    } else {
        // Past the end: the row's note does not start, and the sound that plays
        // goes back to the start of its sample.
        c.updateFlags &= uint8_t(~TriggerFlag);
        c.voice->position = 0;
        c.voice->positionFraction = 0;
        c.voice->startOffset = 0;
    }
}

static void VolumeSlideFirst(TickContext& t) {
    if (t.cell.parameter) t.channel.volumeSlideMemory = t.cell.parameter;
}

static void PositionJumpFirst(TickContext& t) {
    SongState& s = t.song;
    s.nextOrder = t.cell.parameter < s.songLength ? t.cell.parameter : 0;
    s.nextRow = 0;
    s.jumpInRow = 1;
    s.patternLoopJump = 0;
}

static void SetVolumeFirst(TickContext& t) {
    t.channel.volume = t.cell.parameter;
    t.channel.updateFlags |= VolumeFlag;
}

static void PatternBreakFirst(TickContext& t) {
    SongState& s = t.song;
    s.nextRow = 10 * t.x + t.y;
    s.patternLoopJump = 0;
    if (!s.jumpInRow) s.nextOrder = s.order + 1 < s.songLength ? s.order + 1 : 0;
}

static void SpeedFirst(TickContext& t) {
    if (t.cell.parameter == 0 && !Quirk(t.song, SpeedZeroPlays)) return;
    if (t.cell.parameter < 32) {
        t.song.speed = t.cell.parameter;
    } else {
        SetTempo(t.song, t.cell.parameter);
    }
}

static void GlobalVolumeFirst(TickContext& t) {
    int32_t g = t.cell.parameter;
    if (!Quirk(t.song, GlobalVolumeByRow) && g > 64) g = 64;
    t.song.GlobalVolume = g;
}

static void GlobalVolumeSlideFirst(TickContext& t) {
    if (t.cell.parameter) t.song.globalVolumeSlideMemory = t.cell.parameter;
}

static void EnvelopePositionFirst(TickContext& t) {
    if (t.instrument.volumeType & EnvelopeOn)
        SetEnvelopePosition(t.channel, t.instrument, t.cell.parameter);
}

static void PanningSlideFirst(TickContext& t) {
    if (t.cell.parameter) t.channel.panningSlideMemory = t.cell.parameter;
    t.channel.updateFlags |= PanningFlag;
}

static void RetriggerFirst(TickContext& t) {
    if (t.cell.parameter) {
        t.channel.retriggerVolumeChange = t.x;
        t.channel.retriggerInterval = t.y;
    }
}

static void TremorFirst(TickContext& t) {
    ChannelState& c = t.channel;
    if (t.cell.parameter) {
        c.tremorOn = t.x;
        c.tremorOff = t.y;
    }
    if (Quirk(t.song, TremorOnFirstTick)) {
        TremorStep(t);
        return;
    }
    // The tracker's first tick keeps what the last step left.
    c.updateFlags |= VolumeFlag;
    if (c.tremorMuted) c.volumeOffset = -c.volume;
}

static void ExtraFinePortamentoFirst(TickContext& t) {
    ChannelState& c = t.channel;
    if (t.x == 1) {
        if (t.y) c.extraFineUpMemory = t.y;
        c.period = Bounded(int64_t(c.period) - c.extraFineUpMemory);
    } else if (t.x == 2) {
        if (t.y) c.extraFineDownMemory = t.y;
        c.period = Bounded(int64_t(c.period) + c.extraFineDownMemory);
    }
}

// ---- Extended effects, first tick ----

static void FinePortamentoUpFirst(TickContext& t) {
    ChannelState& c = t.channel;
    if (t.y) c.finePortamentoUpMemory = t.y;
    c.period = Bounded(int64_t(c.period) - 4 * c.finePortamentoUpMemory);
}

static void FinePortamentoDownFirst(TickContext& t) {
    ChannelState& c = t.channel;
    if (t.y) c.finePortamentoDownMemory = t.y;
    c.period = Bounded(int64_t(c.period) + 4 * c.finePortamentoDownMemory);
}

static void VibratoWaveformFirst(TickContext& t) {
    t.channel.waveformControl = uint8_t((t.channel.waveformControl & 0xF0) | t.y);
}

static void SetFinetuneFirst(TickContext& t) {
    if (Quirk(t.song, RawFinetuneCommand)) {
        // The finetune belongs to the sample and stays for its later notes.
        // The shared stand-in for a missing sample is never changed.
        if (t.sample != EmptySample) t.sample->finetune = int8_t(t.y);
        return;
    }
    // The tracker's E5x is a finetune of (x - 8) x 16 for the row's note.
    ChannelState& c = t.channel;
    const PatternCell& cell = t.cell;
    if (!PlaysNote(cell)) return;
    int32_t n = cell.note - 1 + t.sample->relativeNote;
    c.notePeriod = NotePeriod(t.song, n, (int32_t(t.y) - 8) * 16);
    if (SlidesToNote(cell)) {
        c.portamentoTarget = c.notePeriod;
    } else {
        c.period = c.notePeriod;
    }
}

static void PatternLoopFirst(TickContext& t) {
    ChannelState& c = t.channel;
    if (t.y == 0) {
        c.loopRow = t.song.row;
        return;
    }
    bool jump;
    if (c.loopCounter == 0) {
        c.loopCounter = t.y;
        jump = true;
    } else {
        c.loopCounter -= 1;
        jump = c.loopCounter > 0;
    }
    if (jump) {
        t.song.nextRow = c.loopRow;
        t.song.patternLoopJump = 1;
    }
}

static void TremoloWaveformFirst(TickContext& t) {
    t.channel.waveformControl = uint8_t((t.channel.waveformControl & 0x0F) | (t.y << 4));
}

static void FinePanningFirst(TickContext& t) {
    t.channel.panning = t.y * 16;
    t.channel.updateFlags |= PanningFlag;
}

static void FineVolumeUpFirst(TickContext& t) {
    ChannelState& c = t.channel;
    if (t.y) c.fineVolumeSlideMemory = int8_t(-t.y);
    c.volume = Bounded(int64_t(c.volume) - c.fineVolumeSlideMemory);
}

static void FineVolumeDownFirst(TickContext& t) {
    ChannelState& c = t.channel;
    if (t.y) c.fineVolumeSlideMemory = int8_t(t.y);
    c.volume = Bounded(int64_t(c.volume) - c.fineVolumeSlideMemory);
}

static void NoteDelayFirst(TickContext& t) {
    ChannelState& c = t.channel;
    c.period = t.rowStartPeriod;
    c.volume = t.rowStartVolume;
    c.panning = t.rowStartPanning;
    c.updateFlags = 0;
}

static void PatternDelayFirst(TickContext& t) {
    t.song.patternDelay = t.y * t.song.speed;
}

static const EffectHandler ExtendedFirstTick[] = {
    Nothing,                 // E0 filter
    FinePortamentoUpFirst,   // E1
    FinePortamentoDownFirst, // E2
    Nothing,                 // E3 glissando
    VibratoWaveformFirst,    // E4
    SetFinetuneFirst,        // E5
    PatternLoopFirst,        // E6
    TremoloWaveformFirst,    // E7
    FinePanningFirst,        // E8
    Nothing,                 // E9 retrigger: later ticks only
    FineVolumeUpFirst,       // EA
    FineVolumeDownFirst,     // EB
    Nothing,                 // EC note cut: later ticks only
    NoteDelayFirst,          // ED
    PatternDelayFirst,       // EE
    Nothing,                 // EF
};
// One handler for every number the table of effect numbers gives.
static_assert(std::size(ExtendedFirstTick) == ExtendedEffectCount);

static void ExtendedFirst(TickContext& t) {
    ExtendedFirstTick[t.x](t);
}

static const EffectHandler FirstTick[] = {
    Nothing,                  // 0 arpeggio
    PortamentoFirst,          // 1
    PortamentoFirst,          // 2
    TonePortamentoFirst,      // 3
    VibratoFirst,             // 4
    TonePortamentoSlideFirst, // 5
    VibratoSlideFirst,        // 6
    TremoloFirst,             // 7
    SetPanningFirst,          // 8
    SampleOffsetFirst,        // 9
    VolumeSlideFirst,         // A
    PositionJumpFirst,        // B
    SetVolumeFirst,           // C
    PatternBreakFirst,        // D
    ExtendedFirst,            // E
    SpeedFirst,               // F
    GlobalVolumeFirst,        // G
    GlobalVolumeSlideFirst,   // H
    Nothing,                  // 0x12
    Nothing,                  // 0x13
    Nothing,                  // K: the key-off is done before the effects
    EnvelopePositionFirst,    // L
    Nothing,                  // 0x16
    Nothing,                  // 0x17
    Nothing,                  // 0x18
    PanningSlideFirst,        // P
    Nothing,                  // 0x1A
    RetriggerFirst,           // R
    Nothing,                  // 0x1C
    TremorFirst,              // T
    Nothing,                  // 0x1E
    Nothing,                  // 0x1F
    Nothing,                  // 0x20
    ExtraFinePortamentoFirst, // X
};
// One handler for every number the table of effect numbers gives.
static_assert(std::size(FirstTick) == FirstTickEffectCount);

// ---- Effects, later ticks ----

static void ArpeggioLater(TickContext& t) {
    if (t.cell.parameter) ArpeggioStep(t);
}

static void PortamentoUpLater(TickContext& t) {
    ChannelState& c = t.channel;
    int64_t p = int64_t(c.period) - 4 * c.portamentoMemory;
    c.period = p < 1 ? 1 : Bounded(p);
    c.updateFlags |= FrequencyFlag;
}

static void PortamentoDownLater(TickContext& t) {
    ChannelState& c = t.channel;
    int64_t p = int64_t(c.period) + 4 * c.portamentoMemory;
    c.period = p < 1 ? 1 : Bounded(p);
    c.updateFlags |= FrequencyFlag;
}

static void TonePortamentoSlideLater(TickContext& t) {
    TonePortamentoStep(t);
    VolumeSlide(t);
}

static void VibratoSlideLater(TickContext& t) {
    VibratoStep(t);
    VolumeSlide(t);
}

static void GlobalVolumeSlideLater(TickContext& t) {
    SongState& s = t.song;
    uint8_t x = s.globalVolumeSlideMemory >> 4, y = s.globalVolumeSlideMemory & 15;
    int32_t g = Bounded(int64_t(s.GlobalVolume) + (x > 0 ? x : -y));
    if (!Quirk(s, GlobalVolumeByRow)) g = g < 0 ? 0 : g > 64 ? 64 : g;
    s.GlobalVolume = g;
}

static void PanningSlideLater(TickContext& t) {
    ChannelState& c = t.channel;
    uint8_t x = c.panningSlideMemory >> 4, y = c.panningSlideMemory & 15;
    if (x > 0) {
        c.panning = c.panning + x > 255 ? 255 : c.panning + x;
    } else {
        c.panning = c.panning - y < 0 ? 0 : c.panning - y;
    }
    c.updateFlags |= PanningFlag;
}

static void RetriggerNoteLater(TickContext& t) {
    if (t.y > 0 && uint32_t(t.song.tick) % t.y == 0)
        t.channel.updateFlags |= TriggerFlag | FrequencyFlag | VolumeFlag;
}

static void NoteCutLater(TickContext& t) {
    if (t.song.tick == t.y) {
        t.channel.volume = 0;
        t.channel.updateFlags |= VolumeFlag;
    }
}

static void NoteDelayLater(TickContext& t) {
    ChannelState& c = t.channel;
    if (t.song.tick != t.y) {
        c.updateFlags = 0;
        return;
    }
    int32_t level = c.volumeEnvelope.level > 9 ? 64 : 0;
    RestartNoteState(c);
    c.volume = t.sample->volume;
    c.volumeEnvelope.level = level;
    c.period = c.notePeriod;
    c.updateFlags |= TriggerFlag | FrequencyFlag | VolumeFlag;
    VolumeColumnFirstTick(t);
}

static const EffectHandler ExtendedLaterTick[] = {
    Nothing,            // E0
    Nothing,            // E1
    Nothing,            // E2
    Nothing,            // E3
    Nothing,            // E4
    Nothing,            // E5
    Nothing,            // E6
    Nothing,            // E7
    Nothing,            // E8
    RetriggerNoteLater, // E9
    Nothing,            // EA
    Nothing,            // EB
    NoteCutLater,       // EC
    NoteDelayLater,     // ED
    Nothing,            // EE
    Nothing,            // EF
};
// One handler for every number the table of effect numbers gives.
static_assert(std::size(ExtendedLaterTick) == ExtendedEffectCount);

static void ExtendedLater(TickContext& t) {
    ExtendedLaterTick[t.x](t);
}

static const EffectHandler LaterTick[] = {
    ArpeggioLater,            // 0
    PortamentoUpLater,        // 1
    PortamentoDownLater,      // 2
    TonePortamentoStep,       // 3
    VibratoStep,              // 4
    TonePortamentoSlideLater, // 5
    VibratoSlideLater,        // 6
    TremoloStep,              // 7
    Nothing,                  // 8
    Nothing,                  // 9
    VolumeSlide,              // A
    Nothing,                  // B
    Nothing,                  // C
    Nothing,                  // D
    ExtendedLater,            // E
    Nothing,                  // F
    Nothing,                  // G
    GlobalVolumeSlideLater,   // H
    Nothing,                  // 0x12
    Nothing,                  // 0x13
    KeyOffLater,              // K
    Nothing,                  // L
    Nothing,                  // 0x16
    Nothing,                  // 0x17
    Nothing,                  // 0x18
    PanningSlideLater,        // P
    Nothing,                  // 0x1A
    RetriggerStep,            // R
    Nothing,                  // 0x1C
    TremorStep,               // T
};
// One handler for every number the table of effect numbers gives.
static_assert(std::size(LaterTick) == LaterTickEffectCount);

// ---- The two ticks ----

static const PatternCell* CurrentRow(const SongState& song) {
    if (song.order < 0 || song.order >= 256) return nullptr;
    const PatternSlot& slot = song.patterns[song.orderTable[song.order]];
    if (slot.cells == nullptr || song.row < 0 || song.row >= slot.rowCount) return nullptr;
    return slot.cells + size_t(song.row) * song.channelCount;
}

// What the handlers of one channel's tick work on: the instrument and the
// sample the keymap selects now, the parameter's nibbles, and the period,
// volume and panning as they stand before the cell acts (the note delay
// goes back to them).
static TickContext ChannelTick(SongState& song, ChannelState& c, const PatternCell& cell) {
    const InstrumentRecord& instrument = ChannelInstrument(song, c);
    return TickContext{song,
                       c,
                       cell,
                       ChannelSample(instrument, c),
                       instrument,
                       uint8_t(cell.parameter >> 4),
                       uint8_t(cell.parameter & 15),
                       c.period,
                       c.volume,
                       c.panning};
}

static void RowTickChannel(SongState& song, ChannelState& c, const PatternCell& cell) {
    bool tonePortamento = SlidesToNote(cell);
    if (!tonePortamento) {
        if (cell.instrument) c.instrumentIndex = uint8_t(cell.instrument - 1);
        if (PlaysNote(cell)) c.lastNote = uint8_t(cell.note - 1);
    }
    TickContext t = ChannelTick(song, c, cell);
    const InstrumentRecord& instrument = t.instrument;
    SampleRecord* sample = t.sample;

    if (cell.effect != EffectTremolo && c.previousEffect == EffectTremolo)
        c.volume = Bounded(int64_t(c.volume) + c.volumeOffset);
    c.previousEffect = cell.effect;
    c.volumeOffset = 0;
    c.pitchOffset = 0;
    c.updateFlags = FrequencyFlag | VolumeFlag;

    if (PlaysNote(cell)) {
        int32_t n = cell.note - 1 + sample->relativeNote;
        c.note = uint8_t(n);
        c.notePeriod = NotePeriod(song, n, sample->finetune);
        if (!tonePortamento) c.period = c.notePeriod;
        c.updateFlags |= TriggerFlag;
    }
    bool demoKeyOff = Quirk(song, KeyOffSilencesEnvelopeless);
    bool release =
        cell.note >= KeyOffNote ||
        (cell.effect == EffectKeyOff && (Quirk(song, KeyOffOnFirstTick) || cell.parameter == 0));
    // The tracker releases the key before the cell's instrument number,
    // volume column and effects act on the channel.
    if (release && !demoKeyOff) ReleaseKey(t);
    if (cell.instrument) {
        c.volume = sample->volume;
        c.panning = sample->panning;
        c.volumeEnvelope.level = 64;
        c.panningEnvelope.level = 32;
        RestartNoteState(c);
        c.updateFlags |= VolumeFlag | PanningFlag;
    }
    VolumeColumnFirstTick(t);
    if (release && demoKeyOff) ReleaseKey(t);
    if (instrument.volumeType & EnvelopeOn) {
        StepEnvelope(c, instrument, VolumeEnvelope);
    } else if (c.keyOff && demoKeyOff) {
        c.volumeEnvelope.level = 0;
    }
    if (instrument.panningType & EnvelopeOn) StepEnvelope(c, instrument, PanningEnvelope);
    FadeOut(t);
    if (cell.effect >= 1 && cell.effect < FirstTickEffectCount) FirstTick[cell.effect](t);
    UpdateVoice(song, c, sample, instrument);
}

static void EffectTickChannel(SongState& song, ChannelState& c, const PatternCell& cell) {
    TickContext t = ChannelTick(song, c, cell);
    const InstrumentRecord& instrument = t.instrument;
    SampleRecord* sample = t.sample;
    c.volumeOffset = 0;
    c.pitchOffset = 0;
    c.updateFlags = 0;
    if (instrument.volumeType & EnvelopeOn) StepEnvelope(c, instrument, VolumeEnvelope);
    if (instrument.panningType & EnvelopeOn) StepEnvelope(c, instrument, PanningEnvelope);
    FadeOut(t);
    VolumeColumnLaterTick(t);
    if (cell.effect < LaterTickEffectCount) LaterTick[cell.effect](t);
    UpdateVoice(song, c, sample, instrument);
}

// The tracker applies the global volume to every channel as it mixes, so a
// change is heard on every channel on the tick it happens, including those
// that came before the change in the row.
static void SpreadGlobalVolume(SongState& song, int32_t before) {
    if (Quirk(song, GlobalVolumeByRow) || song.GlobalVolume == before) return;
    for (uint32_t i = 0; i < song.channelCount; ++i)
        UpdateVoiceVolume(song, song.channels[i]);
}

void RowTick(SongState& song) {
    const PatternCell* row = CurrentRow(song);
    if (row == nullptr) return;
    int32_t globalVolume = song.GlobalVolume;
    for (uint32_t i = 0; i < song.channelCount; ++i)
        RowTickChannel(song, song.channels[i], row[i]);
    SpreadGlobalVolume(song, globalVolume);
}

void EffectTick(SongState& song) {
    const PatternCell* row = CurrentRow(song);
    if (row == nullptr) return;
    int32_t globalVolume = song.GlobalVolume;
    for (uint32_t i = 0; i < song.channelCount; ++i)
        EffectTickChannel(song, song.channels[i], row[i]);
    SpreadGlobalVolume(song, globalVolume);
}
