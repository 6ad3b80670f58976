// The software mixer: voices of decoded samples resampled with linear
// interpolation, scaled by ramped gains and added into 32-bit accumulators,
// then converted block by block to 16-bit stereo.
#pragma once

#include <cstdint>

#include "player/module.h"

constexpr uint32_t MixRate = 48000;    // output frames per second
constexpr uint32_t BlockFrames = 1024; // frames of one output block

// Whether the mixer uses the processor's vector instructions (set at start-up
// when it has them). Both ways give bit-identical output; tests switch it
// off to compare.
extern bool MixWithVectorUnits;

// Starts sample on a channel's voice. If that voice still plays, the channel
// moves to the other voice of its pair (voiceTable is the song's voice table,
// pairs side by side) and the old one fades out over its next 128 frames.
// Returns the voice now in use, for the channel to keep.
MixVoice* StartVoice(MixVoice* voiceTable, MixVoice* voice, const SampleRecord* sample);

// Final volume V (0..127) and final panning (0..255) of a voice; each sets the
// voice's target gains, which the gains then follow through 128-frame ramps.
void SetVoiceVolume(MixVoice* voice, int32_t finalVolume);
// The final volume at full resolution, 0..16256 (127 x 128): the target
// gains follow from it and the panning without rounding to V first.
void SetVoiceFineVolume(MixVoice* voice, int32_t fineVolume);
void SetVoicePanning(MixVoice* voice, int32_t finalPanning);

// Playback step of a voice from its frequency in Hz.
void SetVoiceFrequency(MixVoice* voice, uint32_t frequency);

// Adds frameCount frames of every playing voice of the table into frames
// (interleaved left/right accumulators, frameCount x 2 of them).
void MixVoices(MixVoice* voices, uint32_t voiceCount, int32_t* frames, uint32_t frameCount);

// Converts the BlockFrames x 2 accumulators of a block into 16-bit samples
// with rounding, clipping and the master output volume (0..32768). Returns
// the block's levels: mean absolute left output in the high 16 bits, right in
// the low 16 bits.
uint32_t ConvertBlock(const int32_t* accumulators, int16_t* outputBlock, uint32_t outputVolume);
