// The two ways the player plays a module. The demo plays its own music
// with every switch below on, the way its show is timed to; real music sounds
// the way its tracker plays it, and the way other players of the format play
// it, with every switch off. Each switch is named for the behaviour it turns
// on, where the demo's player parts from the tracker; the loaded song keeps
// its set in SongState::quirks, chosen when it is loaded.
#pragma once

#include <cstdint>

enum : uint32_t {
    // The final volume is 0..127, and each side's target is that truncated
    // again by the panning: volume 1 of 64 is silent, the volumes up to 8
    // are noticeably too quiet. Off: the volume reaches the gains at their
    // full resolution.
    CoarseFinalVolume = 1u << 0,
    // Kxx releases the key on the row's first tick, whatever xx. Off: on
    // tick xx.
    KeyOffOnFirstTick = 1u << 1,
    // Without a volume envelope a key-off silences the note through its
    // envelope level, row after row, until a new instrument number, and the
    // fadeout runs anyway. Off: the key-off sets the volume to 0 before the
    // cell's instrument number, volume column and effects act, so a volume
    // or an instrument in the same cell plays the note on; the fadeout needs
    // the envelope.
    KeyOffSilencesEnvelopeless = 1u << 2,
    // The loader turns an envelope of fewer than two points off. Off: one
    // point is an envelope that stays at its level.
    ShortEnvelopesOff = 1u << 3,
    // Vibrato a quarter as deep (value x depth >> 6 on a 127 wave) and
    // going up first, with a step on the note's first tick. Off: the
    // tracker's depth (x depth >> 5 on a 255 wave, 484 swings 48 cents),
    // down first, and no step on the tick that starts a note.
    ShallowVibrato = 1u << 4,
    // Arpeggio plays 0, +x, +y by tick mod 3. Off: by the ticks left in the
    // row, so the order depends on the speed (0, +y, +x at speed 3 and 6).
    ArpeggioByTick = 1u << 5,
    // E5x writes x itself (0..15, a tiny change) into the sample's finetune,
    // for the sample's later notes. Off: the finetune is (x - 8) x 16 and
    // applies to the note on the row only.
    RawFinetuneCommand = 1u << 6,
    // Volume column slides 6x and 7x also act on the row's first tick. Off:
    // later ticks only, like Axy.
    VolumeColumnSlideOnFirstTick = 1u << 7,
    // A 9xx offset at or beyond the end of the sample (or its loop) rewinds
    // the sound that plays. Off: a note started there stops at once, and a
    // row without a note ignores 9xx.
    OffsetPastEndRewinds = 1u << 8,
    // Tremor steps on the row's first tick too. Off: later ticks only, the
    // first tick keeping the state the last step left.
    TremorOnFirstTick = 1u << 9,
    // A new global volume reaches a channel only when that channel's volume
    // is next recomputed (in practice its next row), and G and H do not
    // clamp it. Off: every channel hears it on the tick it changes, and it
    // stays within 0..64.
    GlobalVolumeByRow = 1u << 10,
    // F00 sets speed 0: every tick is a row tick. Off: F00 is ignored.
    SpeedZeroPlays = 1u << 11,
};

// The demo's way: every switch on.
constexpr uint32_t DemoQuirks = (1u << 12) - 1;
// The tracker's way.
constexpr uint32_t TrackerQuirks = 0;
