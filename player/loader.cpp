#include "player/loader.h"

#include <algorithm>
#include <cstring>

#include "platform/heap.h"
#include "player/channel.h"
#include "player/mixer.h"
#include "player/quirks.h"
#include "player/tempo.h"

EmptySampleRecord EmptySampleStorage = {};

namespace {

constexpr uint32_t MaximumSampleLength = 1u << 22;
constexpr uint32_t InstrumentHeaderBytes = 33; // size, name, type, sample count, sample header size
constexpr uint32_t InstrumentBodyBytes = 208;  // keymap through fadeout
constexpr uint32_t SampleHeaderBytes = 40;
constexpr uint8_t CompressedMarker = 0xAD;

uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Records the reason a module is rejected.
bool Reject(LoadFailure* why, LoadFailure reason) {
    *why = reason;
    return false;
}

size_t AlignUp(size_t n) {
    return (n + 15) & ~size_t(15);
}

// Headers are read into zeroed buffers, so that whatever the source does not
// deliver (a short header, a file that ends early) reads as zero rather than
// as bytes left over from an earlier header.
// Returns the bytes the source delivered.
uint32_t ReadHeader(ModuleReader* reader, uint8_t* buffer, uint32_t count) {
    std::memset(buffer, 0, count);
    return ReadModuleBytes(reader, buffer, count);
}

uint8_t ReadByte(ModuleReader* reader) {
    uint8_t b = 0;
    ReadModuleBytes(reader, &b, 1);
    return b;
}

void ResetSong(SongState* song) {
    song->songLength = 0;
    song->restartPosition = 0;
    song->channelCount = 0;
    song->patternCount = 0;
    song->patternSlotCount = 0;
    song->instrumentCount = 0;
    song->frequencyFlags = 0;
    song->defaultTempo = 0;
    song->defaultBpm = 0;
    std::memset(song->orderTable, 0, sizeof song->orderTable);
    song->patterns = nullptr;
    song->instruments = nullptr;
    song->voices = nullptr;
    song->channels = nullptr;
    song->order = 0;
    song->row = 0;
    song->tick = 0;
    song->speed = 0;
    song->patternDelay = 0;
    song->nextOrder = 0;
    song->nextRow = 0;
    song->samplesPerTick = 0;
    song->samplesLeftInTick = 0;
    song->GlobalVolume = 0;
    song->jumpInRow = 0;
    song->globalVolumeSlideMemory = 0;
    song->patternLoopJump = 0;
    song->lastRowReached = 0;
    song->songEnded = 0;
    song->quirks = DemoQuirks;
    song->playOnce = 0;
    song->playToEnd = 0;
    song->rowsPlayed.reset();
    std::memset(song->title, 0, sizeof song->title);
}

void CopyTitle(const uint8_t* name, SongState* song) {
    std::memset(song->title, 0, sizeof song->title);
    size_t n = 0;
    for (size_t i = 0; i < 20; i++)
        if (name[i] >= 0x20 && name[i] <= 0x7F) song->title[n++] = char(name[i]);
}

bool ReadPattern(ModuleReader* reader, PrivateHeap* heap, const SongState* song, PatternSlot* slot,
                 LoadFailure* why) {
    uint8_t header[9];
    ReadHeader(reader, header, sizeof header);
    uint16_t rows = U16(header + 5);
    uint16_t packedSize = U16(header + 7);
    slot->rowCount = rows;
    if (packedSize == 0) return true;
    if (rows < 1 || rows > 256) return Reject(why, LoadBadPatternRows);

    size_t cellCount = size_t(rows) * song->channelCount;
    auto* cells =
        static_cast<PatternCell*>(AllocateHeapMemory(heap, cellCount * sizeof(PatternCell)));
    if (!cells) return Reject(why, LoadOutOfMemory);
    slot->cells = cells;
    // Exactly rows x channels cells are decoded; the stored packed size neither
    // bounds nor skips the data.
    for (size_t i = 0; i < cellCount; i++) {
        PatternCell& c = cells[i];
        uint8_t b = ReadByte(reader);
        if (b & 0x80) {
            if (b & 1) c.note = ReadByte(reader);
            if (b & 2) c.instrument = ReadByte(reader);
            if (b & 4) c.volume = ReadByte(reader);
            if (b & 8) c.effect = ReadByte(reader);
            if (b & 16) c.parameter = ReadByte(reader);
        } else {
            c.note = b;
            c.instrument = ReadByte(reader);
            c.volume = ReadByte(reader);
            c.effect = ReadByte(reader);
            c.parameter = ReadByte(reader);
        }
        if (c.instrument > song->instrumentCount) c.instrument = 0;
    }
    return true;
}

// An envelope record holds 12 points; a larger stored count would make the
// envelope code walk past them.
// With ShortEnvelopesOff an envelope needs two points; otherwise one point
// is a level that stays.
void RepairEnvelope(uint8_t* pointCount, uint8_t* type, uint32_t quirks) {
    if (*pointCount > 12) *pointCount = 12;
    if (*pointCount < ((quirks & ShortEnvelopesOff) ? 2 : 1)) *type = 0;
}

// Reads one sample header and allocates its record into *sample. Returns false
// on a reject or a failed allocation, with the reason in *why. A header the
// source does not hold whole (the file ended) is no sample: *sample stays
// null.
bool ReadSampleHeader(ModuleReader* reader, PrivateHeap* heap, uint32_t headerSize,
                      SampleRecord** sample, LoadFailure* why) {
    *sample = nullptr;
    uint8_t h[SampleHeaderBytes];
    if (ReadHeader(reader, h, headerSize) < headerSize) return true;
    if (headerSize < SampleHeaderBytes)
        std::memset(h + headerSize, 0, SampleHeaderBytes - headerSize);

    uint32_t length = U32(h);
    uint32_t loopStart = U32(h + 4);
    uint32_t loopLength = U32(h + 8);
    uint8_t type = h[14];
    if (type & 0x10) {
        length /= 2;
        loopStart /= 2;
        loopLength /= 2;
    }
    // Checked before the allocation, which could not be sized otherwise.
    if (length >= MaximumSampleLength) return Reject(why, LoadSampleTooLong);
    if (loopStart >= length) loopStart = length;
    // Compared without the sum, which could wrap past the length in 32 bits.
    if (loopLength > length - loopStart) loopLength = length - loopStart;
    uint8_t loopType = type & 3;
    if (loopType == NoLoop || loopLength == 0) {
        loopStart = 0;
        loopLength = length;
        loopType = NoLoop;
    }

    auto* s = static_cast<SampleRecord*>(
        AllocateHeapMemory(heap, sizeof(SampleRecord) + 2 * (size_t(length) + 3)));
    if (!s) return Reject(why, LoadOutOfMemory);
    s->length = length;
    s->loopStart = loopStart;
    s->loopLength = loopLength;
    s->volume = h[12];
    s->finetune = int8_t(h[13]);
    s->is16Bit = (type & 0x10) ? 1 : 0;
    s->panning = h[15];
    s->relativeNote = int8_t(h[16]);
    s->compression = h[17];
    s->loopType = loopType;
    *sample = s;
    return true;
}

// Decodes a sample's data in place in its record. Whatever the source does not
// deliver stays zero.
void ReadSampleData(ModuleReader* reader, SampleRecord* s) {
    uint32_t n = s->length;
    int16_t* data = SampleData(s);
    auto* bytes = reinterpret_cast<uint8_t*>(data);
    size_t bufferBytes = 2 * (size_t(n) + 3);
    uint32_t delivered = 0; // samples that came from the source

    if (s->compression == CompressedMarker) {
        // Packed nibbles go to the top of the buffer and are expanded towards its
        // start: sample i is written below the byte it comes from, so nothing
        // still to be read is overwritten.
        int8_t table[16] = {};
        ReadModuleBytes(reader, table, 16);
        uint32_t packedBytes = (n + 1) / 2;
        uint8_t* packed = bytes + bufferBytes - packedBytes;
        uint32_t got = ReadModuleBytes(reader, packed, packedBytes);
        delivered = got * 2 < n ? got * 2 : n;
        uint8_t running = 0;
        for (uint32_t i = 0; i < delivered; i += 2) {
            uint8_t b = packed[i / 2];
            running = uint8_t(running + table[b & 15]);
            data[i] = int16_t(uint16_t(running << 8));
            if (i + 1 < delivered) {
                running = uint8_t(running + table[b >> 4]);
                data[i + 1] = int16_t(uint16_t(running << 8));
            }
        }
        // Below the packed bytes the buffer is still zero from the heap; only
        // what is left of them needs clearing (touching all of a long sample that
        // the source cut short would cost memory for nothing).
        size_t clearFrom = std::max(2 * size_t(delivered), bufferBytes - packedBytes);
        std::memset(bytes + clearFrom, 0, bufferBytes - clearFrom);
    } else {
        if (s->is16Bit) {
            uint32_t got = ReadModuleBytes(reader, bytes, 2 * n);
            delivered = got / 2;
            if (got & 1) bytes[got - 1] = 0; // half a sample is no sample
        } else {
            // The bytes land at the start and are widened from the end backwards,
            // each value becoming the high byte of its 16-bit sample.
            delivered = ReadModuleBytes(reader, bytes, n);
            for (uint32_t i = delivered; i-- > 0;)
                data[i] = int16_t(uint16_t(bytes[i] << 8));
        }
        uint16_t sum = 0;
        for (uint32_t i = 0; i < delivered; i++) {
            sum = uint16_t(sum + uint16_t(data[i]));
            data[i] = int16_t(sum);
        }
    }

    // The guard entry lets the interpolation read one sample past the loop end.
    if (n == 0) return;
    uint32_t loopEnd = s->loopStart + s->loopLength;
    if (s->loopType == ForwardLoop) data[loopEnd] = data[s->loopStart];
    if (s->loopType == PingPongLoop) data[loopEnd] = data[loopEnd - 1];
}

bool ReadInstrument(ModuleReader* reader, PrivateHeap* heap, InstrumentRecord* ins, uint32_t quirks,
                    LoadFailure* why) {
    uint32_t start = reader->position;
    uint8_t h[InstrumentHeaderBytes];
    uint32_t got = ReadHeader(reader, h, sizeof h);
    uint32_t headerSize = U32(h);
    // A header that the file ends inside, before its sample header size, has
    // none of its samples in the file.
    uint32_t sampleCount = got < InstrumentHeaderBytes ? 0 : h[27];
    uint32_t sampleHeaderSize = U32(h + 29);

    // The next header starts headerSize bytes after this one's start. The size
    // never counts for less than the fields that were taken from the header:
    // a size of 0 (a file that has ended reads as zeros) must not send the
    // reader back into the bytes before. A sample-less instrument may have a
    // 29-byte header, whose sample header size field was read too many.
    uint32_t fieldsTaken;
    if (sampleCount != 0) {
        if (sampleHeaderSize > SampleHeaderBytes || sampleCount > 16)
            return Reject(why, LoadBadInstrument);
        ReadModuleBytes(reader, ins->keymap, InstrumentBodyBytes);
        fieldsTaken = InstrumentHeaderBytes;
    } else {
        fieldsTaken = InstrumentHeaderBytes - 4;
    }
    SeekModule(reader, int64_t(start) + std::max(headerSize, fieldsTaken), false);

    ins->fadeout = uint16_t(ins->fadeout * 2);
    RepairEnvelope(&ins->volumePointCount, &ins->volumeType, quirks);
    RepairEnvelope(&ins->panningPointCount, &ins->panningType, quirks);

    // A file that ends early ends there: the samples whose headers it does not
    // hold are not there, and the data it does not hold is silent.
    uint32_t samplesHeld = 0;
    for (uint32_t i = 0; i < sampleCount; i++) {
        if (!ReadSampleHeader(reader, heap, sampleHeaderSize, &ins->samples[i], why)) return false;
        if (!ins->samples[i]) break;
        samplesHeld++;
    }
    for (uint32_t i = 0; i < samplesHeld; i++)
        ReadSampleData(reader, ins->samples[i]);
    return true;
}

bool Load(ModuleReader* reader, PrivateHeap* heap, SongState* song, LoadFailure* why) {
    uint8_t header[ModuleHeaderBytes];
    ReadHeader(reader, header, sizeof header);
    SeekModule(reader, 60 + int64_t(U32(header + 60)), false);
    CopyTitle(header + 17, song);

    song->songLength = U16(header + 64);
    song->restartPosition = U16(header + 66);
    song->channelCount = header[68];
    song->patternCount = U16(header + 70);
    song->instrumentCount = header[72];
    song->frequencyFlags = U16(header + 74);
    song->defaultTempo = U16(header + 76);
    song->defaultBpm = U16(header + 78);
    std::memcpy(song->orderTable, header + 80, 256);
    if (song->patternCount == 0 || song->songLength == 0 || song->songLength > 256)
        return Reject(why, LoadBadSongHeader);
    if (song->channelCount == 0 || song->channelCount > 64) return Reject(why, LoadBadChannelCount);

    uint32_t highest = 0;
    for (uint32_t i = 0; i < song->songLength; i++)
        if (song->orderTable[i] > highest) highest = song->orderTable[i];
    song->patternSlotCount =
        song->patternCount > highest + 1 ? song->patternCount : uint16_t(highest + 1);

    // One block: the voices, the channels, the pattern slots, the instruments.
    size_t voiceBytes = AlignUp(sizeof(MixVoice) * 2 * song->channelCount);
    size_t channelBytes = AlignUp(sizeof(ChannelState) * song->channelCount);
    size_t slotBytes = AlignUp(sizeof(PatternSlot) * song->patternSlotCount);
    size_t instrumentBytes = sizeof(InstrumentRecord) * song->instrumentCount;
    auto* block = static_cast<uint8_t*>(
        AllocateHeapMemory(heap, voiceBytes + channelBytes + slotBytes + instrumentBytes));
    if (!block) return Reject(why, LoadOutOfMemory);
    song->voices = reinterpret_cast<MixVoice*>(block);
    song->channels = reinterpret_cast<ChannelState*>(block + voiceBytes);
    song->patterns = reinterpret_cast<PatternSlot*>(block + voiceBytes + channelBytes);
    song->instruments =
        reinterpret_cast<InstrumentRecord*>(block + voiceBytes + channelBytes + slotBytes);
    for (uint32_t c = 0; c < song->channelCount; c++) {
        song->channels[c].voice = &song->voices[2 * c];
        song->voices[2 * c].stepInteger = 1;
    }
    SetTempo(*song, song->defaultBpm);
    song->GlobalVolume = 64;
    song->speed = song->defaultTempo;

    for (uint32_t p = 0; p < song->patternCount; p++)
        if (!ReadPattern(reader, heap, song, &song->patterns[p], why)) return false;
    // Patterns the order table plays but the file lacks: 64 empty rows each.
    for (uint32_t p = song->patternCount; p <= highest; p++) {
        PatternSlot& slot = song->patterns[p];
        slot.rowCount = 64;
        slot.cells = static_cast<PatternCell*>(
            AllocateHeapMemory(heap, sizeof(PatternCell) * 64 * song->channelCount));
        if (!slot.cells) return Reject(why, LoadOutOfMemory);
    }

    song->samplesLeftInTick = 0;
    song->tick = 0;
    song->patternDelay = 0;
    song->nextOrder = 0;
    song->nextRow = 0;

    for (uint32_t i = 0; i < song->instrumentCount; i++)
        if (!ReadInstrument(reader, heap, &song->instruments[i], song->quirks, why)) return false;
    return true;
}

} // namespace

bool LoadModule(ModuleReader* reader, PrivateHeap* heap, SongState* song, uint32_t quirks,
                LoadFailure* failure) {
    ResetSong(song);
    song->quirks = quirks;
    LoadFailure why = LoadAccepted;
    bool loaded = Load(reader, heap, song, &why);
    if (failure) *failure = why;
    if (loaded) return true;
    // Nothing may point into the heap the caller is about to destroy.
    ResetSong(song);
    return false;
}
