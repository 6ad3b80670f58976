// Volume and panning envelopes of a channel: one step per tick, and the L
// effect's jump to a tick position.
#pragma once

#include <cstdint>

#include "player/channel.h"
#include "player/module.h"

enum EnvelopeKind : uint8_t { VolumeEnvelope, PanningEnvelope };

// One envelope of an instrument as the stepper reads it. The point count is
// at most the 12 points the record holds, and a loop whose start lies outside
// the points is off, so stepping never reads past the points.
struct EnvelopeShape {
    const EnvelopePoint* points;
    int32_t pointCount;
    int32_t sustainPoint;
    int32_t loopStart;
    int32_t loopEnd;
    uint8_t type; // EnvelopeOn | EnvelopeSustain | EnvelopeLoop
};

EnvelopeShape EnvelopeOf(const InstrumentRecord& instrument, EnvelopeKind kind);

// The channel's volume or panning envelope.
EnvelopeState& ChannelEnvelope(ChannelState& channel, EnvelopeKind kind);

// Advances an envelope by one tick; keyReleased lets it past a sustain point.
void StepEnvelope(EnvelopeState& envelope, const EnvelopeShape& shape, bool keyReleased);

// Advances the channel's volume or panning envelope by one tick and marks the
// volume or panning as changed.
void StepEnvelope(ChannelState& channel, const InstrumentRecord& instrument, EnvelopeKind kind);

// The L effect: puts the volume envelope at tick position xx.
void SetEnvelopePosition(ChannelState& channel, const InstrumentRecord& instrument, uint8_t xx);
