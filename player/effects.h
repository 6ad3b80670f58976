// What the pattern cells do to their channels: the first tick of a row
// (RowTick) and every later tick of it (EffectTick), with the volume column
// and every effect command.
#pragma once

#include <cstdint>

#include "player/channel.h"
#include "player/module.h"

// Every channel's cell of the song's current row, channels in ascending order,
// each ending with UpdateVoice. Both do nothing for a row without cells.
void RowTick(SongState& song);
void EffectTick(SongState& song);

// The oscillator shared by vibrato and tremolo: the wave value of waveform
// (0 sine, 1 falling ramp, 2 and 3 square) at position (0..63) scaled by the
// signed depth, (value x depth) >> 5; the position then moves on by speed.
int32_t WaveValue(uint8_t& position, uint8_t speed, uint8_t depth, uint8_t waveform);

// The instrument and sample a channel plays: its instrument record (an
// all-zero one when the song has none) and keymap[last note] of it, or
// EmptySample when there is no such sample.
const InstrumentRecord& ChannelInstrument(const SongState& song, const ChannelState& channel);
SampleRecord* ChannelSample(const InstrumentRecord& instrument, const ChannelState& channel);

// Period of a note (0-based, relative note added) on the song's table.
int32_t NotePeriod(const SongState& song, int32_t n, int32_t finetune);
