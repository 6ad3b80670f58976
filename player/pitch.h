// Note periods and playback frequencies for the two frequency tables, and the
// instrument's auto-vibrato wave.
#pragma once

#include <cstdint>

// Period of note n (0 = the lowest note of the pattern range, relative note
// already added) on the linear table.
int32_t LinearPeriod(int32_t n, int32_t finetune);

// Period of note n on the Amiga table, finetune interpolating towards the next
// note up (finetune >= 0) or down.
int32_t AmigaPeriod(int32_t n, int32_t finetune);

// Playback frequency in Hz of a period with a pitch offset; 40 Hz for a
// period (with offset) of 0 or less.
uint32_t PeriodFrequency(bool linearTable, int32_t period, int32_t pitchOffset);

// Auto-vibrato wave value (-64..64) of a type at position 0..255.
int32_t AutoVibratoWave(uint8_t type, uint32_t position);

struct ChannelState;
struct SampleRecord;
struct InstrumentRecord;
struct SongState;

// The last step of every channel on every tick: auto-vibrato, then the
// trigger, final volume, final panning and frequency handed to the channel's
// mixer voice as the update flags ask.
void UpdateVoice(SongState& song, ChannelState& channel, const SampleRecord* sample,
                 const InstrumentRecord& instrument);

// The final volume of the channel handed to its voice: the volume step of
// UpdateVoice on its own.
void UpdateVoiceVolume(const SongState& song, ChannelState& channel);
