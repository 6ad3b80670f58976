// The numbers a pattern cell holds: its effect commands, the sub-commands of
// the extended command E, and the key-off note. The player dispatches on
// them, and its tests, the music generator and xmdeck --info name them with
// this one table.
#pragma once

#include <cstdint>

enum EffectNumber : uint8_t {
    EffectArpeggio = 0x00,
    EffectPortamentoUp = 0x01,
    EffectPortamentoDown = 0x02,
    EffectTonePortamento = 0x03,
    EffectVibrato = 0x04,
    EffectTonePortamentoVolumeSlide = 0x05,
    EffectVibratoVolumeSlide = 0x06,
    EffectTremolo = 0x07,
    EffectSetPanning = 0x08,
    EffectSampleOffset = 0x09,
    EffectVolumeSlide = 0x0A,
    EffectPositionJump = 0x0B,
    EffectSetVolume = 0x0C,
    EffectPatternBreak = 0x0D,
    EffectExtended = 0x0E,
    EffectSpeed = 0x0F,
    EffectGlobalVolume = 0x10,        // G
    EffectGlobalVolumeSlide = 0x11,   // H
    EffectKeyOff = 0x14,              // K
    EffectEnvelopePosition = 0x15,    // L
    EffectPanningSlide = 0x19,        // P
    EffectMultiRetrigger = 0x1B,      // R
    EffectTremor = 0x1D,              // T
    EffectExtraFinePortamento = 0x21, // X
};

// Effects 0 up to this one have a first-tick action (the others do nothing),
// and 0 up to the tremor have a later-tick one: the sizes of the handler
// tables.
constexpr uint32_t FirstTickEffectCount = EffectExtraFinePortamento + 1;
constexpr uint32_t LaterTickEffectCount = EffectTremor + 1;

// The sub-command of Exy is x.
enum ExtendedEffect : uint8_t {
    ExtendedFilter = 0x0,
    ExtendedFinePortamentoUp = 0x1,
    ExtendedFinePortamentoDown = 0x2,
    ExtendedGlissando = 0x3,
    ExtendedVibratoWaveform = 0x4,
    ExtendedSetFinetune = 0x5,
    ExtendedPatternLoop = 0x6,
    ExtendedTremoloWaveform = 0x7,
    ExtendedSetPanning = 0x8,
    ExtendedRetrigger = 0x9,
    ExtendedFineVolumeUp = 0xA,
    ExtendedFineVolumeDown = 0xB,
    ExtendedNoteCut = 0xC,
    ExtendedNoteDelay = 0xD,
    ExtendedPatternDelay = 0xE,
};
constexpr uint32_t ExtendedEffectCount = 16;

// Notes 1..96 play; this one and above release the key.
constexpr uint8_t KeyOffNote = 97;

// The letter a tracker shows for an effect number (0..9, A..Z from 10), or
// '?' beyond.
inline char EffectLetter(uint8_t effect) {
    if (effect < 10) return char('0' + effect);
    if (effect < 36) return char('A' + effect - 10);
    return '?';
}

// The name of an effect the player acts on; null for the numbers it ignores.
inline const char* EffectName(uint8_t effect) {
    switch (effect) {
    case EffectArpeggio:
        return "arpeggio";
    case EffectPortamentoUp:
        return "portamento up";
    case EffectPortamentoDown:
        return "portamento down";
    case EffectTonePortamento:
        return "tone portamento";
    case EffectVibrato:
        return "vibrato";
    case EffectTonePortamentoVolumeSlide:
        return "tone portamento + volume slide";
    case EffectVibratoVolumeSlide:
        return "vibrato + volume slide";
    case EffectTremolo:
        return "tremolo";
    case EffectSetPanning:
        return "set panning";
    case EffectSampleOffset:
        return "sample offset";
    case EffectVolumeSlide:
        return "volume slide";
    case EffectPositionJump:
        return "position jump";
    case EffectSetVolume:
        return "set volume";
    case EffectPatternBreak:
        return "pattern break";
    case EffectExtended:
        return "extended";
    case EffectSpeed:
        return "speed / tempo";
    case EffectGlobalVolume:
        return "set global volume";
    case EffectGlobalVolumeSlide:
        return "global volume slide";
    case EffectKeyOff:
        return "key off";
    case EffectEnvelopePosition:
        return "set envelope position";
    case EffectPanningSlide:
        return "panning slide";
    case EffectMultiRetrigger:
        return "multi retrigger";
    case EffectTremor:
        return "tremor";
    case EffectExtraFinePortamento:
        return "extra-fine portamento";
    default:
        return nullptr;
    }
}
