// The in-memory image of a loaded module: song header and sequencer position,
// unpacked patterns, instruments, decoded samples and the mixer voices. The
// loader builds all of it in the player's private heap; nothing here is ever
// resized or freed piece by piece.
#pragma once

#include <atomic>
#include <bit>
#include <bitset>
#include <cstddef>
#include <cstdint>

// Records are filled straight from the little-endian file layout.
static_assert(std::endian::native == std::endian::little,
              "the player reads little-endian records in place");

struct ChannelState;

// One pattern cell, five bytes as in the file once unpacked.
struct PatternCell {
    uint8_t note;       // 0 none, 1..96 a note, 97 and above key-off
    uint8_t instrument; // 0 none, else 1-based
    uint8_t volume;     // volume column byte
    uint8_t effect;
    uint8_t parameter;
};
static_assert(sizeof(PatternCell) == 5);

struct PatternSlot {
    uint16_t rowCount;
    PatternCell* cells; // rows x channels, row by row; null when the pattern has no data
};

struct EnvelopePoint {
    uint16_t x; // tick position
    uint16_t y; // level 0..64
};

struct SampleRecord;

// Everything after the sample table is the instrument header of the file from
// the keymap to the fadeout, stored as read (208 bytes).
struct InstrumentRecord {
    SampleRecord* samples[16]; // null beyond the instrument's sample count
    uint8_t keymap[96];        // sample number of each note; 16 or above: none
    EnvelopePoint volumeEnvelope[12];
    EnvelopePoint panningEnvelope[12];
    uint8_t volumePointCount; // at most 12 after loading
    uint8_t panningPointCount;
    uint8_t volumeSustainPoint;
    uint8_t volumeLoopStart;
    uint8_t volumeLoopEnd;
    uint8_t panningSustainPoint;
    uint8_t panningLoopStart;
    uint8_t panningLoopEnd;
    uint8_t volumeType; // bit 0 on, bit 1 sustain, bit 2 loop
    uint8_t panningType;
    uint8_t autoVibratoType;
    uint8_t autoVibratoSweep;
    uint8_t autoVibratoDepth;
    uint8_t autoVibratoRate;
    uint16_t fadeout; // the file's value doubled
};
static_assert(offsetof(InstrumentRecord, fadeout) - offsetof(InstrumentRecord, keymap) == 206);
static_assert(sizeof(InstrumentRecord) == sizeof(SampleRecord*) * 16 + 208);

// Bits of InstrumentRecord::volumeType and panningType.
enum : uint8_t {
    EnvelopeOn = 1,
    EnvelopeSustain = 2,
    EnvelopeLoop = 4,
};

// Loop types of SampleRecord::loopType (3 plays like no loop).
enum : uint8_t {
    NoLoop = 0,
    ForwardLoop = 1,
    PingPongLoop = 2,
};

// A 20-byte header followed by length + 3 signed 16-bit samples. The entries
// after the last sample are zero except the loop guard, so the mixer's
// interpolation can always read one sample ahead without a bounds check.
struct SampleRecord {
    uint32_t length;     // in samples
    uint32_t loopStart;  // in samples
    uint32_t loopLength; // in samples; the whole sample when there is no loop
    uint8_t volume;      // default channel volume 0..64
    int8_t finetune;     // the E5 effect changes it for every later note
    uint8_t is16Bit;     // the file's data was 16-bit
    uint8_t panning;     // default panning 0..255
    int8_t relativeNote;
    uint8_t compression; // 0xAD: 4-bit delta compression
    uint8_t loopType;    // NoLoop, ForwardLoop, PingPongLoop (3 like NoLoop)
    uint8_t unused;
};
static_assert(sizeof(SampleRecord) == 20);

inline int16_t* SampleData(SampleRecord* sample) {
    return reinterpret_cast<int16_t*>(sample + 1);
}
inline const int16_t* SampleData(const SampleRecord* sample) {
    return reinterpret_cast<const int16_t*>(sample + 1);
}

// Stands for a missing sample everywhere: length 0, so a voice started on it
// stops on its first mixing run. Its three padding entries are there so that
// it has the same shape as every other sample.
struct EmptySampleRecord {
    SampleRecord header;
    int16_t data[4];
};
extern EmptySampleRecord EmptySampleStorage;
inline SampleRecord* const EmptySample = &EmptySampleStorage.header;

// One of the two mixer voices of a channel. The fields from finalVolume to
// leftRampStep are copied as a whole when a new note moves the channel to the
// other voice of its pair.
struct MixVoice {
    int32_t finalVolume;  // V, 0..127
    int32_t finalPanning; // 0..255, 0 = full left
    int32_t startOffset;  // where the next trigger starts, in samples (9xx)
    int32_t rightTarget;  // V x panning / 255
    int32_t leftTarget;   // V x (255 - panning) / 255
    // The final volume on the gain scale (0..16256) when it is set at full
    // resolution; -1 when V alone sets the targets.
    int32_t fineVolume;
    // What the gains ramp to: the targets x 128, or with a fine volume that
    // volume x panning / 255 (and its other side) at full resolution.
    int32_t rightTargetGain;
    int32_t leftTargetGain;
    uint32_t position;     // integer sample index
    uint32_t stepFraction; // samples per output frame, 32 fraction bits
    uint32_t stepInteger;
    uint32_t rampKey; // left target gain x 65536 + right target gain at the last ramp set-up
    int32_t rightRampStep;
    int32_t leftRampStep;
    const SampleRecord* sample; // null: idle
    uint32_t positionFraction;  // units of 2^-32 samples
    int32_t rightGain;          // target x 128 when settled (0..16256)
    int32_t leftGain;
    uint16_t rampCounter; // frames left in the ramp, 0 = not ramping
    uint8_t direction;    // 0 forward, 1 backward (ping-pong loops)
};

// The song: header fields as read from the file, the tables of the loaded
// records, and the sequencer's position.
struct SongState {
    // Header, as read.
    uint16_t songLength;       // order entries played, 1..256
    uint16_t restartPosition;  // order index after the song's end
    uint32_t channelCount;     // 1..64
    uint16_t patternCount;     // patterns stored in the file
    uint16_t patternSlotCount; // max(pattern count, highest order entry + 1)
    uint8_t instrumentCount;
    uint16_t frequencyFlags; // bit 0: linear frequency table, else Amiga
    uint16_t defaultTempo;
    uint16_t defaultBpm;
    uint8_t orderTable[256];

    // The loaded records, all in the player's heap.
    PatternSlot* patterns;         // patternSlotCount slots
    InstrumentRecord* instruments; // instrumentCount records
    MixVoice* voices;              // two per channel, pairs side by side
    ChannelState* channels;        // one per channel

    // Sequencer.
    int32_t order;
    int32_t row;
    int32_t tick;
    int32_t speed;        // ticks per row (0 behaves like 1)
    int32_t patternDelay; // extra ticks of the current row (EE)
    // Written by JumpToOrder on the caller's thread while the song plays.
    std::atomic<int32_t> nextOrder; // -1 = none
    std::atomic<int32_t> nextRow;   // -1 = none
    uint32_t samplesPerTick;
    uint32_t samplesLeftInTick;
    int32_t GlobalVolume;            // 64 at load, never clamped
    uint8_t jumpInRow;               // a B effect ran in this row tick
    uint8_t globalVolumeSlideMemory; // Hxy, one for the whole song
    // The next row was asked for by a pattern loop (E6), which replays rows
    // on purpose, rather than by a jump or a break.
    uint8_t patternLoopJump;
    // Played to the song's end: the row being played is the song's last one.
    uint8_t lastRowReached;
    // Played to the song's end: the row tick that would go past the last row,
    // or back to a row already played, ended the song instead.
    uint8_t songEnded;
    // How the song is played: the switches of player/quirks.h, DemoQuirks
    // for the demo's way. Chosen at load.
    uint32_t quirks;
    // End at the song's end instead of restarting (PlayOnce), or play it to
    // where it ends, its last row played out (PlayToSongEnd). Set before the
    // first tick, read by the thread that mixes.
    uint8_t playOnce;
    uint8_t playToEnd;
    // Rows already played by a song played to its end, one bit per (order,
    // row): a row tick that lands on one of them has come back, and the song
    // is over.
    std::bitset<256 * 256> rowsPlayed;
    // The module's name: printable characters only, zero-terminated.
    char title[24];
};

// Where the song is: an order index and a row of the pattern it plays.
struct SongPosition {
    uint16_t order;
    uint16_t row;
    bool operator==(const SongPosition&) const = default;
};

// The position as the player publishes it in one word: the order index in
// the high 16 bits, the row in the low 16 bits.
inline SongPosition UnpackSongPosition(uint32_t packed) {
    return {uint16_t(packed >> 16), uint16_t(packed & 0xFFFF)};
}

// Length of SongState's header area: the file's header up to the end of its
// order table.
constexpr uint32_t ModuleHeaderBytes = 336;
