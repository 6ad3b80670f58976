/*
 * Serialises an XmModule into XM bytes: the module header, then each pattern, then each instrument
 * with its sample headers and sample data. Everything is appended to one growing vector, so the
 * order of the calls is the file layout. Fields whose override is negative get the value worked
 * out from the records. An overridden count changes only the stored number, while the loops still
 * write the records actually present.
 */
#include "tools/xmwriter/xmwriter.h"

#include <algorithm>
#include <cstdlib>

namespace {

void Put8(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
}
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
    // Always writes exactly width bytes: longer text is cut, and text that fills the width gets no
    // terminating zero.
    for (size_t i = 0; i < width; i++)
        out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}
// Cuts or pads a header that began at start to exactly size bytes.
void FitHeader(std::vector<uint8_t>& out, size_t start, int64_t size) {
    if (size < 0) size = 0;
    // Resizing works both ways, so a size below what was written drops the tail fields and
    // whatever is appended next starts there.
    out.resize(start + size_t(size), 0);
}

void PutCell(std::vector<uint8_t>& out, const XmCell& c, XmPacking packing) {
    const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.parameter};
    uint8_t mask = 0;
    // One bit per non-zero field, note in bit 0 up to parameter in bit 4.
    for (int i = 0; i < 5; i++)
        if (fields[i]) mask |= uint8_t(1 << i);
    // A reader tells the two forms apart by the top bit of the first byte, so Compact goes raw
    // only when the note leaves that bit clear. With all five fields set, raw takes 5 bytes
    // against 6.
    bool raw = packing == XmPacking::Raw ||
               (packing == XmPacking::Compact && mask == 0x1F && c.note < 0x80);
    if (raw) {
        for (uint8_t f : fields)
            Put8(out, f);
        return;
    }
    // Note 49 with instrument 1 and nothing else becomes 0x83, 49, 1; an empty cell is the single
    // byte 0x80.
    Put8(out, 0x80 | mask);
    for (int i = 0; i < 5; i++)
        if (mask & (1 << i)) Put8(out, fields[i]);
}

void PutPattern(std::vector<uint8_t>& out, const XmPattern& p, uint16_t channels) {
    // Cells are packed into a separate buffer first because their total size is stored ahead of
    // them.
    std::vector<uint8_t> packed;
    if (p.hasData) {
        for (size_t i = 0; i < size_t(p.rows) * channels; i++)
            PutCell(packed, i < p.cells.size() ? p.cells[i] : XmCell{}, p.packing);
    }
    Put32(out, uint32_t(p.headerLength));
    Put8(out, p.packingType);
    Put16(out, p.rows);
    Put16(out, p.packedSize >= 0 ? uint32_t(p.packedSize) : uint32_t(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
}

// The file stores the difference of every sample to the one before it.
void PutSampleData(std::vector<uint8_t>& out, const XmSample& s) {
    if (s.useRawData) {
        out.insert(out.end(), s.rawData.begin(), s.rawData.end());
        return;
    }
    if (s.compress4Bit) {
        out.insert(out.end(), s.compressionTable, s.compressionTable + 16);
        // The encoder tracks the value a decoder would hold, not the true sample. With the default
        // table, samples 5, 5 pick index 3 (delta 4, value 4) and then index 1 (delta 1, value 5),
        // giving the byte 0x13.
        int8_t running = 0;
        uint8_t pending = 0;
        for (size_t i = 0; i < s.data.size(); i++) {
            // The nearest table delta from the value decoded so far, so that
            // errors do not pile up.
            int best = 0, bestError = 1 << 30;
            for (int k = 0; k < 16; k++) {
                // The sum wraps to 8 bits before the error is measured, just as the running value
                // below does, so a delta that wraps round is judged by where it really lands.
                int8_t next = int8_t(uint8_t(running + s.compressionTable[k]));
                int error = std::abs(int(next) - int(int8_t(s.data[i])));
                // The strict comparison keeps the lowest index when two deltas are equally near.
                if (error < bestError) bestError = error, best = k;
            }
            running = int8_t(uint8_t(running + s.compressionTable[best]));
            // Two indexes share a byte, the earlier sample in the low half.
            if (i % 2 == 0) {
                pending = uint8_t(best);
            } else {
                Put8(out, pending | uint8_t(best << 4));
            }
        }
        // An odd count leaves one index over, written with the high half zero.
        if (s.data.size() % 2) Put8(out, pending);
        return;
    }
    int32_t previous = 0;
    for (int16_t v : s.data) {
        if (s.is16Bit) {
            // Only the low bits of the difference are kept, and adding them back modulo the sample
            // size restores the value: in 8 bits, 127 to -128 is stored as 1.
            Put16(out, uint16_t(v - previous));
        } else {
            Put8(out, uint8_t(v - previous));
        }
        previous = v;
    }
}

void PutInstrument(std::vector<uint8_t>& out, const XmInstrument& ins) {
    size_t start = out.size();
    uint32_t sampleCount =
        ins.sampleCount >= 0 ? uint32_t(ins.sampleCount) : uint32_t(ins.samples.size());
    bool withSamples = sampleCount != 0;
    // This is the number of bytes really written; storedHeaderSize can make the size field say
    // something else.
    int64_t headerSize = ins.headerSize >= 0 ? ins.headerSize : (withSamples ? 263 : 29);
    int64_t sampleHeaderSize = ins.sampleHeaderSize >= 0 ? ins.sampleHeaderSize : 40;

    Put32(out, uint32_t(ins.storedHeaderSize >= 0 ? ins.storedHeaderSize : headerSize));
    PutText(out, ins.name, 22);
    Put8(out, 0);
    Put16(out, sampleCount);
    // A header size above 29 brings in the full field block even without samples, so that the
    // extra room holds real fields instead of zeros.
    if (withSamples || headerSize > 29) {
        Put32(out, uint32_t(sampleHeaderSize));
        out.insert(out.end(), ins.keymap, ins.keymap + 96);
        for (const XmEnvelope* e : {&ins.volumeEnvelope, &ins.panningEnvelope}) {
            // Twelve points are always written, since the fields after them sit at fixed offsets;
            // the stored point count may be larger.
            for (size_t i = 0; i < 12; i++) {
                XmEnvelopePoint p = i < e->points.size() ? e->points[i] : XmEnvelopePoint{};
                Put16(out, p.x);
                Put16(out, p.y);
            }
        }
        const XmEnvelope& v = ins.volumeEnvelope;
        const XmEnvelope& p = ins.panningEnvelope;
        Put8(out, v.pointCount >= 0 ? uint32_t(v.pointCount) : uint32_t(v.points.size()));
        Put8(out, p.pointCount >= 0 ? uint32_t(p.pointCount) : uint32_t(p.points.size()));
        Put8(out, v.sustainPoint);
        Put8(out, v.loopStart);
        Put8(out, v.loopEnd);
        Put8(out, p.sustainPoint);
        Put8(out, p.loopStart);
        Put8(out, p.loopEnd);
        Put8(out, v.type);
        Put8(out, p.type);
        Put8(out, ins.autoVibratoType);
        Put8(out, ins.autoVibratoSweep);
        Put8(out, ins.autoVibratoDepth);
        Put8(out, ins.autoVibratoRate);
        Put16(out, ins.fadeout);
    }
    // The fields come to 241 bytes, so the default 263 ends in 22 zeros.
    FitHeader(out, start, headerSize);

    // All the sample headers come before any sample data, hence the second loop over the same
    // samples below.
    for (const XmSample& s : ins.samples) {
        size_t sampleStart = out.size();
        uint32_t unit = s.is16Bit ? 2 : 1;
        uint32_t bytes = uint32_t(s.data.size()) * unit;
        if (s.compress4Bit) bytes = uint32_t(s.data.size()); // the header counts samples
        Put32(out, s.length >= 0 ? uint32_t(s.length) : bytes);
        // Loop bounds are held in samples but stored in bytes: a 16-bit loop start of 100 is
        // written as 200. An override is stored unscaled.
        Put32(out, s.storedLoopStart >= 0 ? uint32_t(s.storedLoopStart) : s.loopStart * unit);
        Put32(out, s.storedLoopLength >= 0 ? uint32_t(s.storedLoopLength) : s.loopLength * unit);
        Put8(out, s.volume);
        Put8(out, uint8_t(s.finetune));
        Put8(out, s.loopType | (s.is16Bit ? 0x10 : 0));
        Put8(out, s.panning);
        Put8(out, uint8_t(s.relativeNote));
        Put8(out, s.reserved >= 0 ? uint32_t(s.reserved) : (s.compress4Bit ? 0xAD : 0));
        PutText(out, s.name, 22);
        FitHeader(out, sampleStart, sampleHeaderSize);
    }
    for (const XmSample& s : ins.samples)
        PutSampleData(out, s);
}

} // namespace

std::vector<uint8_t> WriteXm(const XmModule& m) {
    std::vector<uint8_t> out;
    PutText(out, "Extended Module: ", 17);
    PutText(out, m.name, 20);
    Put8(out, 0x1A);
    PutText(out, m.trackerName, 20);
    Put16(out, m.version);
    // 276 is the size field itself (4), eight 16-bit fields (16) and the order table (256).
    int64_t headerSize = m.headerSize >= 0 ? m.headerSize : 276;
    Put32(out, uint32_t(headerSize));
    Put16(out, m.songLength >= 0 ? uint32_t(m.songLength) : uint32_t(m.orders.size()));
    Put16(out, m.restartPosition);
    Put16(out, m.channelField >= 0 ? uint32_t(m.channelField) : m.channels);
    Put16(out, m.patternCount >= 0 ? uint32_t(m.patternCount) : uint32_t(m.patterns.size()));
    Put16(out,
          m.instrumentCount >= 0 ? uint32_t(m.instrumentCount) : uint32_t(m.instruments.size()));
    Put16(out, m.flags);
    Put16(out, m.tempo);
    Put16(out, m.bpm);
    for (size_t i = 0; i < 256; i++)
        Put8(out, i < m.orders.size() ? m.orders[i] : 0);
    // The 60 bytes before the size field are not counted in it. This must run before the patterns
    // are appended, because it resizes the whole output.
    FitHeader(out, 0, 60 + headerSize);

    for (const XmPattern& p : m.patterns)
        PutPattern(out, p, m.channels);
    for (const XmInstrument& ins : m.instruments)
        PutInstrument(out, ins);
    return out;
}

XmModule MakeXmModule(uint16_t channels, uint16_t rows) {
    XmModule m;
    m.channels = channels;
    m.orders = {0};
    XmPattern p;
    p.rows = rows;
    p.cells.assign(size_t(rows) * channels, XmCell{});
    m.patterns.push_back(p);
    return m;
}

// The reference points into vectors that a later call may grow, so use it before asking for
// another cell. A row past the pattern's rows gets a cell here, but PutPattern writes only rows x
// channels of them.
XmCell& XmCellAt(XmModule& module, size_t pattern, uint16_t row, uint16_t channel) {
    if (module.patterns.size() <= pattern) module.patterns.resize(pattern + 1);
    XmPattern& p = module.patterns[pattern];
    size_t index = size_t(row) * module.channels + channel;
    if (p.cells.size() <= index)
        p.cells.resize(std::max(index + 1, size_t(p.rows) * module.channels));
    return p.cells[index];
}

XmInstrument MakeXmInstrument(const XmSample& sample) {
    // The keymap starts as all zeros, which sends every note to sample 0, the one added here.
    XmInstrument ins;
    ins.samples.push_back(sample);
    return ins;
}
