// Builds Extended Module (XM) files in memory from plain records. The player
// tests make their modules with it, and the music generator writes the
// embedded song with it.
//
// Every header field the file stores can be overridden, so that tests can
// build the malformed cases too: wrong header sizes, counts that disagree
// with the data, envelopes with too many points, loops past the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A pattern cell as the tracker shows it.
struct XmCell {
    uint8_t note = 0;       // 0 none, 1..96 a note, 97 key-off
    uint8_t instrument = 0; // 0 none, else 1-based
    uint8_t volume = 0;     // volume column
    uint8_t effect = 0;
    uint8_t parameter = 0;
};

enum class XmPacking {
    Compact,     // the shortest form of each cell: raw 5 bytes or flag byte + present fields
    FlagsAlways, // always a flag byte, even when all five fields are present
    Raw,         // always the five plain bytes (the note must be below 0x80)
};

struct XmPattern {
    uint16_t rows = 64;
    std::vector<XmCell> cells; // rows x channels, row by row; missing cells are empty
    bool hasData = true;       // false: packed size 0 and no data, rows still stored
    XmPacking packing = XmPacking::Compact;
    // Overrides of the stored header fields (-1: the true value).
    int64_t headerLength = 9;
    int32_t packedSize = -1;
    uint8_t packingType = 0;
};

struct XmEnvelopePoint {
    uint16_t x = 0;
    uint16_t y = 0;
};

struct XmEnvelope {
    std::vector<XmEnvelopePoint> points; // at most 12 are stored in the file
    uint8_t sustainPoint = 0;
    uint8_t loopStart = 0;
    uint8_t loopEnd = 0;
    uint8_t type = 0;        // bit 0 on, bit 1 sustain, bit 2 loop
    int32_t pointCount = -1; // stored point count (-1: points.size())
};

struct XmSample {
    // Sample values: -128..127 for 8-bit samples, -32768..32767 for 16-bit.
    // They are written delta-encoded.
    std::vector<int16_t> data;
    bool is16Bit = false;
    uint32_t loopStart = 0;  // in samples
    uint32_t loopLength = 0; // in samples
    uint8_t loopType = 0;    // 0 none, 1 forward, 2 ping-pong (3 stored as given)
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
    std::string name;
    // 4-bit delta compression (8-bit samples only): each step between two
    // samples is coded as the nearest of the 16 table deltas.
    bool compress4Bit = false;
    int8_t compressionTable[16] = {0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -64, -128};
    // Overrides of the stored header fields (-1: the true value, in bytes for
    // 16-bit data as the file stores them).
    int64_t length = -1;
    int64_t storedLoopStart = -1;
    int64_t storedLoopLength = -1;
    int32_t reserved = -1; // the reserved byte (0xAD when compressed)
    // Written instead of the encoded data when set.
    std::vector<uint8_t> rawData;
    bool useRawData = false;
};

struct XmInstrument {
    std::string name;
    std::vector<XmSample> samples;
    uint8_t keymap[96] = {}; // sample number of each note
    XmEnvelope volumeEnvelope;
    XmEnvelope panningEnvelope;
    uint8_t autoVibratoType = 0;
    uint8_t autoVibratoSweep = 0;
    uint8_t autoVibratoDepth = 0;
    uint8_t autoVibratoRate = 0;
    uint16_t fadeout = 0; // as stored; the player doubles it
    // Overrides (-1: the true value). The header is written to exactly
    // headerSize bytes, cut short or padded with zeros; the default is 263
    // with samples and 29 without.
    int64_t headerSize = -1;
    int64_t storedHeaderSize = -1; // the size field alone, the bytes written unchanged
    int32_t sampleCount = -1;
    int64_t sampleHeaderSize = -1; // default 40; each sample header is cut or padded to it
};

struct XmModule {
    std::string name;
    std::string trackerName = "alefest xmwriter";
    uint16_t version = 0x0104;
    uint16_t channels = 4;
    uint16_t restartPosition = 0;
    uint16_t flags = 1; // bit 0: linear frequency table
    uint16_t tempo = 6;
    uint16_t bpm = 125;
    std::vector<uint8_t> orders; // song length = orders.size() unless overridden
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
    // Overrides (-1: the true value). The header is written to exactly
    // 60 + headerSize bytes, so a short header lets the first pattern start
    // inside the order table as the reader will see it.
    int64_t headerSize = -1; // default 276
    int32_t songLength = -1;
    int32_t patternCount = -1;
    int32_t instrumentCount = -1;
    int32_t channelField = -1; // the whole 16-bit channel field
};

// The file's bytes.
std::vector<uint8_t> WriteXm(const XmModule& module);

// A module of one pattern with the given rows and channels, one order, and
// the given instruments: the usual starting point of a test.
XmModule MakeXmModule(uint16_t channels, uint16_t rows);

// A cell reference into a pattern (the cell vector is grown as needed).
XmCell& XmCellAt(XmModule& module, size_t pattern, uint16_t row, uint16_t channel);

// An instrument with one sample mapped to every note.
XmInstrument MakeXmInstrument(const XmSample& sample);
