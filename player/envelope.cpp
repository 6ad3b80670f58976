#include "player/envelope.h"

EnvelopeShape EnvelopeOf(const InstrumentRecord& instrument, EnvelopeKind kind) {
    EnvelopeShape shape;
    if (kind == VolumeEnvelope) {
        shape = {instrument.volumeEnvelope,     instrument.volumePointCount,
                 instrument.volumeSustainPoint, instrument.volumeLoopStart,
                 instrument.volumeLoopEnd,      instrument.volumeType};
    } else {
        shape = {instrument.panningEnvelope,     instrument.panningPointCount,
                 instrument.panningSustainPoint, instrument.panningLoopStart,
                 instrument.panningLoopEnd,      instrument.panningType};
    }
    // A file may declare more points than the record has room for; only the 12
    // stored ones exist.
    if (shape.pointCount > 12) shape.pointCount = 12;
    // A loop jumps back to its start point and reads it, so a start outside the
    // points would read beyond them: such a loop is no loop. Sustain and loop
    // end points outside the points are simply never reached.
    if (shape.loopStart >= shape.pointCount) shape.type &= uint8_t(~EnvelopeLoop);
    return shape;
}

EnvelopeState& ChannelEnvelope(ChannelState& c, EnvelopeKind kind) {
    return kind == VolumeEnvelope ? c.volumeEnvelope : c.panningEnvelope;
}

// Levels are 16-bit in the file; a level far outside 0..64 must still not
// overflow the fixed-point arithmetic, so it is done in 64 bits and wraps
// like the 32-bit fields that hold it.
static int32_t Slope(const EnvelopePoint& from, const EnvelopePoint& to) {
    int32_t dx = int32_t(to.x) - int32_t(from.x);
    if (dx == 0) return 0;
    return int32_t((int64_t(int32_t(to.y) - int32_t(from.y)) * 65536) / dx);
}

static int32_t FixedLevel(uint16_t y) {
    return int32_t(uint32_t(y) << 16);
}

static int32_t Level(int32_t value) {
    return value >> 16;
}

void StepEnvelope(EnvelopeState& e, const EnvelopeShape& s, bool keyReleased) {
    if (e.ended) return;
    // An envelope of one point (only the tracker's way keeps one on) is a
    // level from the start, wherever the point stands.
    if (s.pointCount == 1) {
        e.value = FixedLevel(s.points[0].y);
        e.level = s.points[0].y;
        e.ended = 1;
        return;
    }
    // Ticks and indices come from the channel record; anything outside the
    // points behaves like the end of the points.
    if (e.nextPoint < 0 || e.nextPoint >= s.pointCount) {
        e.level = Level(e.value);
        e.tick += 1;
        return;
    }
    if (e.tick != s.points[e.nextPoint].x) {
        e.value = int32_t(uint32_t(e.value) + uint32_t(e.slope));
        e.level = Level(e.value);
        e.tick += 1;
        return;
    }
    if ((s.type & EnvelopeLoop) && e.nextPoint == s.loopEnd) {
        e.nextPoint = s.loopStart;
        e.tick = s.points[e.nextPoint].x;
    }
    e.level = s.points[e.nextPoint].y;
    if (e.nextPoint == s.pointCount - 1) {
        e.ended = 1;
        return;
    }
    if ((s.type & EnvelopeSustain) && e.nextPoint == s.sustainPoint && !keyReleased) return;
    const EnvelopePoint& here = s.points[e.nextPoint];
    e.slope = Slope(here, s.points[e.nextPoint + 1]);
    e.value = FixedLevel(here.y);
    e.nextPoint += 1;
    e.tick += 1;
    e.level = Level(e.value);
}

void StepEnvelope(ChannelState& channel, const InstrumentRecord& instrument, EnvelopeKind kind) {
    channel.updateFlags |= kind == VolumeEnvelope ? VolumeFlag : PanningFlag;
    StepEnvelope(ChannelEnvelope(channel, kind), EnvelopeOf(instrument, kind), channel.keyOff != 0);
}

void SetEnvelopePosition(ChannelState& channel, const InstrumentRecord& instrument, uint8_t xx) {
    EnvelopeShape s = EnvelopeOf(instrument, VolumeEnvelope);
    if (!(s.type & EnvelopeOn) || s.pointCount < 1) return;
    EnvelopeState& e = channel.volumeEnvelope;
    // The first segment that reaches xx; past the last point the envelope has
    // ended. Only points that exist are looked at.
    int32_t i = 0;
    while (i + 1 < s.pointCount && xx > s.points[i + 1].x)
        i += 1;
    if (i + 1 >= s.pointCount) i = s.pointCount - 1;
    e.ended = i >= s.pointCount - 1 ? 1 : 0;
    e.nextPoint = i;
    if (e.ended) {
        e.level = s.points[s.pointCount - 1].y;
    } else {
        e.tick = xx;
        e.slope = Slope(s.points[i], s.points[i + 1]);
        e.value = int32_t(uint32_t(FixedLevel(s.points[i].y)) +
                          uint32_t(int32_t(xx) - int32_t(s.points[i].x)) * uint32_t(e.slope));
        e.level = Level(e.value);
        e.nextPoint = i + 1;
    }
}
