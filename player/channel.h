// Per-channel state of the module player: what the effects, envelopes and
// pitch code keep between ticks for one channel of the song.
#pragma once

#include <cstdint>

struct MixVoice;

// Bits of ChannelState::updateFlags: what changed on this tick and so what
// UpdateVoice has to hand to the channel's mixer voice.
enum : uint8_t {
    FrequencyFlag = 1,
    VolumeFlag = 2,
    PanningFlag = 4,
    TriggerFlag = 8,
};

// One envelope (volume or panning) of a channel, as the envelope stepper
// works on it in place.
struct EnvelopeState {
    int32_t tick;      // envelope time in ticks since the note started
    int32_t nextPoint; // the point the envelope is heading for
    int32_t slope;     // change per tick, 16 fraction bits
    int32_t value;     // current value, 16 fraction bits
    int32_t level;     // value >> 16: volume 0..64, panning 0..64 (32 centre)
    uint8_t ended;     // last point reached: the envelope stands still
};

// The oscillator of the vibrato or the tremolo.
struct Oscillator {
    uint8_t position; // 0..63
    uint8_t speed;
    uint8_t depth; // read as a signed byte
};

// The loader allocates one per channel, all zero except voice, which points
// at the first MixVoice of the channel's pair.
struct ChannelState {
    uint8_t lastNote;        // 0..95, selects the sample through the keymap
    uint8_t updateFlags;     // FrequencyFlag | VolumeFlag | PanningFlag | TriggerFlag
    uint8_t instrumentIndex; // 0-based
    MixVoice* voice;         // the voice of the pair now in use
    int32_t period;          // current period, after slides
    int32_t volume;          // nominally 0..64, never clamped here
    int32_t volumeOffset;    // tremolo/tremor offset of this tick
    int32_t pitchOffset;     // vibrato/arpeggio/auto-vibrato offset of this tick
    int32_t panning;         // 0..255 nominal, 128 centre

    // Volume envelope (levels 0..64) and panning envelope (0..64, 32 centre).
    EnvelopeState volumeEnvelope;
    EnvelopeState panningEnvelope;

    int32_t autoVibratoSweepCounter;
    int32_t autoVibratoPosition;

    uint8_t keyOff;       // non-zero once the key has been released
    int32_t fadeoutLevel; // 65536 down to 0

    int32_t notePeriod;       // period of the last note, before any slide
    int32_t offsetMemory;     // last non-zero 9xx parameter x 256
    int32_t portamentoTarget; // where the tone portamento slides to

    uint8_t loopCounter; // pattern loop
    int32_t loopRow;

    uint8_t note;           // last note + the sample's relative note
    uint8_t previousEffect; // effect number of the previous row
    uint8_t portamentoMemory;
    uint8_t extraFineDownMemory;
    uint8_t extraFineUpMemory;
    uint8_t volumeSlideMemory;
    uint8_t panningSlideMemory;
    uint8_t retriggerVolumeChange;
    uint8_t retriggerInterval;
    uint8_t tonePortamentoSpeed;
    Oscillator vibrato;
    Oscillator tremolo;
    uint8_t tremorCounter;
    uint8_t tremorOn;
    uint8_t tremorOff;
    uint8_t waveformControl; // low nibble vibrato, high nibble tremolo
    int8_t fineVolumeSlideMemory;
    uint8_t finePortamentoUpMemory;
    uint8_t finePortamentoDownMemory;
    uint8_t tremorMuted; // the last tremor step silenced the note
};
