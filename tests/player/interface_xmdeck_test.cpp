// The library's C interface (xmdeck.h): every result code with its message,
// rendering in pieces of any length bit for bit as the player's own blocks,
// what it tells of a module, and two handles at once, one through the sound
// device (a recording one) while the other renders.
#include "player/xmdeck.h"

#include "platform/sleep.h"
#include "player/offline.h"
#include "player/playback.h"
#include "tests/player/recording_device.h"
#include "tools/xmwriter/xmwriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Releases the handle through the C interface, so a test that leaves early on a failed ASSERT
// still destroys its player. unique_ptr doesn't call this for a null pointer.
struct Deleter {
    void operator()(XmdeckPlayer* p) const { XmdeckDestroyPlayer(p); }
};
using Handle = std::unique_ptr<XmdeckPlayer, Deleter>;
Handle NewHandle() {
    return Handle(XmdeckCreatePlayer());
}

// Makes one period of a square wave, 2 * halfPeriod values long. SquareInstrument(100, 12) gives
// twelve values of 100 and then twelve of -100.
XmInstrument SquareInstrument(int16_t level, int halfPeriod, uint8_t loopType = 1) {
    XmSample sample;
    for (int i = 0; i < 2 * halfPeriod; ++i)
        sample.data.push_back(int16_t(i < halfPeriod ? level : -level));
    sample.loopType = loopType;
    sample.loopStart = 0;
    // The loop covers the whole sample, so a note goes on sounding however short the data is.
    sample.loopLength = uint32_t(2 * halfPeriod);
    return MakeXmInstrument(sample);
}

// Two orders of 16 rows with notes, slides, vibrato, panning and an E
// command, 2 channels, 2571 frames a row: it ends after its last row, 82,272
// frames in, within a block.
XmModule TestModule() {
    XmModule m = MakeXmModule(2, 16);
    m.name = "api song";
    // A tick lasts 2.5 / 140 s, which is 857 whole frames at 48,000 Hz. Three ticks make the row
    // of 2571 frames, and 32 rows make 82,272. That is 80 blocks of 1024 and 352 frames of the
    // next, which is why the end falls within a block.
    m.tempo = 3;
    m.bpm = 140;
    m.orders = {0, 1};
    // The second pattern is copied while the first is still blank, so the cells written below go
    // into each pattern separately.
    m.patterns.push_back(m.patterns[0]);
    for (uint16_t r = 0; r < 16; ++r) {
        // XmCellAt takes pattern, row and channel; a cell holds note, instrument, volume, effect
        // and parameter. Pattern 0 climbs from note 40 to 55 under a volume slide, and pattern 1
        // falls from 52 to 37 under vibrato.
        XmCellAt(m, 0, r, 0) = {uint8_t(40 + r), 1, 0, 0xA, 0x03};
        XmCellAt(m, 1, r, 0) = {uint8_t(52 - r), 2, 0, 0x4, 0x38};
        // The panning parameter steps through 0, 64, 128 and 192 on rows 0, 4, 8 and 12, which
        // stays within a byte.
        if (r % 4 == 0) XmCellAt(m, 0, r, 1) = {30, 2, 0x20, 0x8, uint8_t(r * 16)};
    }
    // The one E command of the song, EA with parameter 2. TellsWhatTheModuleHolds counts on no
    // other extended effect being present.
    XmCellAt(m, 1, 5, 1) = {0, 0, 0, 0xE, 0xA2};
    m.instruments.push_back(SquareInstrument(100, 12));
    m.instruments.push_back(SquareInstrument(70, 5, 2));
    return m;
}

// The player's own blocks of the same module and flags, with the frames of
// each that belong to the song.
std::vector<int16_t> RenderBlocks(const std::vector<uint8_t>& image, uint32_t playerFlags,
                                  size_t maximumFrames) {
    std::unique_ptr<Player> player(new (std::nothrow) Player());
    std::vector<int16_t> samples;
    // The source flag is added here, so callers pass only flags that change how the song plays. If
    // memory runs out or the load is refused the result is empty, and callers have to notice that
    // by its size.
    if (!player ||
        !LoadPlayerModule(*player, image.data(), image.size(), SourceMemory | playerFlags))
        return samples;
    int16_t block[2048];
    // Sizes count samples, two to a frame, hence the factor of 2 on both sides. Only the frames
    // the player reports are kept: for the song played to its end, the last block adds 352 frames
    // and not 1024.
    while (samples.size() < 2 * maximumFrames && RenderPlayerBlock(*player, block))
        samples.insert(samples.end(), block, block + 2 * PlayerRenderedFrames(*player));
    UnloadPlayerModule(*player);
    // Whole blocks can overshoot the limit: 200,000 frames need 196 blocks, or 200,704 frames, and
    // the last 704 are cut.
    if (samples.size() > 2 * maximumFrames) samples.resize(2 * maximumFrames);
    return samples;
}

// The whole song through XmdeckRender in pieces that cycle through the
// given lengths.
std::vector<int16_t> RenderInPieces(XmdeckPlayer* h, const std::vector<uint32_t>& pieces,
                                    size_t maximumFrames) {
    std::vector<int16_t> samples;
    std::vector<int16_t> buffer;
    for (size_t i = 0; samples.size() < 2 * maximumFrames; ++i) {
        uint32_t n = pieces[i % pieces.size()];
        // One frame more than asked for is allocated and everything is filled with a marker, so a
        // write beyond n frames shows in the sample just after them.
        buffer.assign(2 * size_t(n) + 2, 0x5A5A);
        // An unlikely starting value shows whether the call really sets the count, including the
        // zero it must report once the song has ended.
        uint32_t written = 12345;
        XmdeckResult r = XmdeckRender(h, buffer.data(), n, &written);
        // Reached when the song's end coincided with the end of the previous piece: that piece was
        // full, so only this call can tell that nothing is left.
        if (r == XmdeckSongEnded) {
            EXPECT_EQ(written, 0u);
            break;
        }
        EXPECT_EQ(r, XmdeckOk) << XmdeckResultMessage(r);
        EXPECT_LE(written, n);
        EXPECT_EQ(buffer[2 * n], 0x5A5A) << "wrote past the frames it was given";
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + 2 * written);
        // A short piece is legal once, as the last. With pieces of 1024 the 81st call writes 352
        // frames, and the next one must report the end and not more sound.
        if (written < n) {
            // Fewer frames only where the song ends.
            EXPECT_EQ(XmdeckRender(h, buffer.data(), n, &written), XmdeckSongEnded);
            break;
        }
    }
    // The last piece may pass the limit, so the result is trimmed just as in RenderBlocks and the
    // two can be compared directly.
    if (samples.size() > 2 * maximumFrames) samples.resize(2 * maximumFrames);
    return samples;
}

TEST(XmdeckApi, RenderingInPiecesOfAnyLengthIsThePlayersOwnBlocks) {
    std::vector<uint8_t> image = WriteXm(TestModule());
    struct Way {
        // Two spellings of the same playback. XmdeckDemoWay stands for leaving out
        // TrackerFaithful, and XmdeckPlayToEnd for adding PlayToSongEnd.
        uint32_t apiFlags, playerFlags;
        size_t frames;
    };
    // Played to its end, the song stops on its own; played on, 200,000
    // frames of it (more than one time round).
    const Way ways[] = {{XmdeckPlayToEnd, TrackerFaithful | PlayToSongEnd, 1u << 30},
                        {XmdeckDemoWay | XmdeckPlayToEnd, PlayToSongEnd, 1u << 30},
                        {0, TrackerFaithful, 200000},
                        {XmdeckDemoWay, 0, 200000}};
    // Whole blocks, single frames, and two mixed cycles. The third adds up to 5031 frames, so its
    // cuts wander through the 1024-frame blocks. The fourth adds up to 6144, six blocks, with one
    // cut a frame short of a block's edge each time round.
    const std::vector<uint32_t> cuts[] = {{1024}, {1}, {7, 1000, 1024, 3000}, {4096, 1023, 1025}};
    for (const Way& way : ways) {
        std::vector<int16_t> expected = RenderBlocks(image, way.playerFlags, way.frames);
        // At least a second of sound must be there. Without this, a reference that failed to load
        // would be empty and prove nothing.
        ASSERT_GT(expected.size(), 2u * 48000) << "flags " << way.apiFlags;
        if (way.apiFlags & XmdeckPlayToEnd) {
            // Ending within a block is what makes the short last piece happen. If TestModule
            // changes so that its length is a multiple of 1024 frames, that case is no longer
            // tested.
            EXPECT_NE(expected.size() % 2048, 0u) << "the song's end is within a block";
        }
        for (const std::vector<uint32_t>& pieces : cuts) {
            // A single frame at a time over the whole song is slow: a part of it.
            size_t frames = pieces.size() == 1 && pieces[0] == 1 ? 30000 : way.frames;
            // A new handle for each cut, so no frames left over from the previous way of cutting
            // can reach this one.
            Handle h = NewHandle();
            ASSERT_EQ(XmdeckLoadMemory(h.get(), image.data(), image.size(), way.apiFlags),
                      XmdeckOk);
            std::vector<int16_t> got = RenderInPieces(h.get(), pieces, frames);
            std::vector<int16_t> want(expected.begin(),
                                      expected.begin() + std::min(expected.size(), 2 * frames));
            // The vectors are compared as a whole and the message gives only their lengths. Equal
            // lengths in a failure mean the samples themselves differ.
            EXPECT_TRUE(got == want) << "flags " << way.apiFlags << ", pieces of " << pieces[0]
                                     << ": " << got.size() / 2 << " frames for " << want.size() / 2;
        }
    }
}

TEST(XmdeckApi, TellsWhatTheModuleHolds) {
    XmModule m = TestModule();
    // The highest order decides the slots: patterns 0 to 3 give a patternSlotCount of 4, while
    // patternCount stays at the 2 stored.
    m.orders = {1, 0, 3}; // pattern 3 (and 2) are not in the file
    m.restartPosition = 1;
    m.flags = 0;
    XmSample packed;
    for (int i = 0; i < 100; ++i)
        packed.data.push_back(int16_t(i % 20 - 10));
    // Packing shows up only as deltaPacked. The length expected below is still the 100 values put
    // in, not the packed size.
    packed.compress4Bit = true;
    packed.volume = 40;
    packed.panning = 200;
    packed.finetune = -12;
    packed.relativeNote = 7;
    m.instruments[1].samples.push_back(packed);
    // The length of this sample is still expected to be 10 although it takes 20 bytes, so lengths
    // are in sample values and not bytes.
    m.instruments[1].samples[0].is16Bit = true;
    m.instruments[1].volumeEnvelope.points = {{0, 64}, {10, 0}};
    m.instruments[1].volumeEnvelope.type = 1;
    m.instruments[1].fadeout = 300;
    std::vector<uint8_t> image = WriteXm(m);

    Handle h = NewHandle();
    ASSERT_EQ(XmdeckLoadMemory(h.get(), image.data(), image.size(), 0), XmdeckOk);
    XmdeckModuleInfo info;
    ASSERT_EQ(XmdeckGetModuleInfo(h.get(), &info), XmdeckOk);
    EXPECT_STREQ(info.title, "api song");
    EXPECT_EQ(info.channelCount, 2u);
    EXPECT_EQ(info.songLength, 3u);
    EXPECT_EQ(info.restartPosition, 1u);
    EXPECT_EQ(info.patternCount, 2u);
    EXPECT_EQ(info.patternSlotCount, 4u);
    EXPECT_EQ(info.instrumentCount, 2u);
    EXPECT_EQ(info.defaultSpeed, 3u);
    EXPECT_EQ(info.defaultBpm, 140u);
    EXPECT_EQ(info.linearFrequencies, 0u);
    EXPECT_EQ(info.orders[0], 1);
    EXPECT_EQ(info.orders[2], 3);
    // Effects 4, 8, A and E (with EA); no arpeggio without a parameter.
    std::set<int> used;
    // effectsUsed holds one bit per effect number, lowest bit first: effect 0xA is bit 2 of byte
    // 1.
    for (int e = 0; e < 256; ++e)
        if (info.effectsUsed[e / 8] & (1 << (e % 8))) used.insert(e);
    EXPECT_EQ(used, (std::set<int>{0x4, 0x8, 0xA, 0xE}));
    EXPECT_EQ(info.extendedEffectsUsed, 1 << 0xA);

    XmdeckPatternInfo pattern;
    ASSERT_EQ(XmdeckGetPatternInfo(h.get(), 1, &pattern), XmdeckOk);
    EXPECT_EQ(pattern.rowCount, 16u);
    EXPECT_EQ(pattern.hasData, 1u);
    EXPECT_EQ(pattern.inFile, 1u);
    // A slot that an order names but the file lacks is still a valid index, and it reads as a
    // pattern of 64 rows. Slot 4 is the first that is refused.
    ASSERT_EQ(XmdeckGetPatternInfo(h.get(), 3, &pattern), XmdeckOk);
    EXPECT_EQ(pattern.rowCount, 64u);
    EXPECT_EQ(pattern.inFile, 0u);
    EXPECT_EQ(XmdeckGetPatternInfo(h.get(), 4, &pattern), XmdeckErrorOutOfRange);

    XmdeckInstrumentInfo instrument;
    ASSERT_EQ(XmdeckGetInstrumentInfo(h.get(), 1, &instrument), XmdeckOk);
    EXPECT_EQ(instrument.sampleCount, 2u);
    EXPECT_EQ(instrument.volumeEnvelopeOn, 1u);
    EXPECT_EQ(instrument.panningEnvelopeOn, 0u);
    EXPECT_EQ(instrument.fadeout, 600u) << "the file's value doubled";
    // Indices start at 0 here, while the cells number instruments from 1, so 2 is already past the
    // end of two instruments.
    EXPECT_EQ(XmdeckGetInstrumentInfo(h.get(), 2, &instrument), XmdeckErrorOutOfRange);

    XmdeckSampleInfo sample;
    ASSERT_EQ(XmdeckGetSampleInfo(h.get(), 1, 0, &sample), XmdeckOk);
    EXPECT_EQ(sample.length, 10u);
    EXPECT_EQ(sample.loopType, uint32_t(XmdeckPingPongLoop));
    EXPECT_EQ(sample.loopLength, 10u);
    EXPECT_EQ(sample.is16Bit, 1u);
    ASSERT_EQ(XmdeckGetSampleInfo(h.get(), 1, 1, &sample), XmdeckOk);
    EXPECT_EQ(sample.length, 100u);
    EXPECT_EQ(sample.loopType, uint32_t(XmdeckNoLoop));
    EXPECT_EQ(sample.is16Bit, 0u);
    EXPECT_EQ(sample.deltaPacked, 1u);
    EXPECT_EQ(sample.volume, 40u);
    EXPECT_EQ(sample.panning, 200u);
    EXPECT_EQ(sample.finetune, -12);
    EXPECT_EQ(sample.relativeNote, 7);
    EXPECT_EQ(XmdeckGetSampleInfo(h.get(), 1, 2, &sample), XmdeckErrorOutOfRange);

    EXPECT_STREQ(XmdeckEffectName(0xA), "volume slide");
    EXPECT_EQ(XmdeckEffectLetter(0xA), 'A');
    EXPECT_EQ(XmdeckEffectName(0x12), nullptr) << "I is no effect of the player";
    EXPECT_EQ(XmdeckEffectLetter(0x12), 'I');
    EXPECT_EQ(XmdeckEffectLetter(36), '?');
    EXPECT_EQ(XmdeckVersion(), uint32_t(XMDECK_VERSION_MAJOR * 10000 + XMDECK_VERSION_MINOR * 100 +
                                        XMDECK_VERSION_PATCH));
}

TEST(XmdeckApi, PositionJumpPauseAndVolume) {
    std::vector<uint8_t> image = WriteXm(TestModule());
    Handle h = NewHandle();
    ASSERT_EQ(XmdeckLoadMemory(h.get(), image.data(), image.size(), 0), XmdeckOk);
    std::vector<int16_t> buffer(2 * 48000);
    XmdeckPosition at;
    ASSERT_EQ(XmdeckGetPosition(h.get(), &at), XmdeckOk);
    EXPECT_EQ(at.order, 0u);
    EXPECT_EQ(at.row, 0u);
    EXPECT_EQ(at.songLength, 2u);
    // Speed 3 at 140 BPM: 2571 frames a row. 20 blocks end in row 7.
    ASSERT_EQ(XmdeckRender(h.get(), buffer.data(), 20 * 1024, nullptr), XmdeckOk);
    // 20 blocks are 20,480 frames. Row 7 covers frames 17,997 to 20,567, so the position is 88
    // frames short of row 8; a small change in row length would move it.
    ASSERT_EQ(XmdeckGetPosition(h.get(), &at), XmdeckOk);
    EXPECT_EQ(at.order, 0u);
    EXPECT_EQ(at.row, 7u);
    // 426.7 ms, less the fraction of a millisecond each run of the mixer
    // between two ticks drops.
    EXPECT_LE(at.mixedMilliseconds, 426u);
    EXPECT_GE(at.mixedMilliseconds, 380u);
    EXPECT_GT(at.leftLevel, 0);
    EXPECT_GT(at.rightLevel, 0);

    ASSERT_EQ(XmdeckJumpToOrder(h.get(), 1), XmdeckOk);
    // 3072 frames are longer than one row of 2571, so the position shows the new order even if the
    // jump waits for the next row.
    ASSERT_EQ(XmdeckRender(h.get(), buffer.data(), 3 * 1024, nullptr), XmdeckOk);
    ASSERT_EQ(XmdeckGetPosition(h.get(), &at), XmdeckOk);
    EXPECT_EQ(at.order, 1u);
    EXPECT_EQ(at.pattern, 1u);

    // Paused: silence, and the song stands still.
    ASSERT_EQ(XmdeckSetPaused(h.get(), 1), XmdeckOk);
    // The buffer still holds earlier output, so the zeros checked below have to be written by this
    // call. If the song were running, 4096 frames would carry it at least one row further.
    ASSERT_EQ(XmdeckRender(h.get(), buffer.data(), 4096, nullptr), XmdeckOk);
    for (int i = 0; i < 2 * 4096; ++i)
        ASSERT_EQ(buffer[i], 0) << i;
    XmdeckPosition paused;
    ASSERT_EQ(XmdeckGetPosition(h.get(), &paused), XmdeckOk);
    EXPECT_EQ(paused.row, at.row);
    EXPECT_EQ(paused.mixedMilliseconds, at.mixedMilliseconds);
    ASSERT_EQ(XmdeckSetPaused(h.get(), 0), XmdeckOk);

    // 22 steps is 16423 of 32768: half the amplitude, rounded as the player does.
    std::vector<int16_t> full = RenderBlocks(image, TrackerFaithful, 8192);
    // The volume is set before the load on purpose: loading again starts the song afresh, and the
    // comparison then shows that the setting outlives the module.
    ASSERT_EQ(XmdeckSetVolume(h.get(), 22), XmdeckOk);
    ASSERT_EQ(XmdeckLoadMemory(h.get(), image.data(), image.size(), 0), XmdeckOk);
    ASSERT_EQ(XmdeckRender(h.get(), buffer.data(), 8192, nullptr), XmdeckOk);
    bool quieter = true;
    // Magnitudes are compared because the scaling rounds toward zero on both sides of it: 1000
    // becomes 1000 * 16423 / 32768 = 501, and -1000 becomes -501. The product stays below 2^30,
    // within an int.
    for (int i = 0; i < 2 * 8192; ++i)
        quieter = quieter && std::abs(buffer[i]) == std::abs(full[i]) * 16423 / 32768;
    EXPECT_TRUE(quieter) << "the volume was not kept across the load";
}

// A file of the test's own, removed at the end.
struct TempFile {
    std::string path;
    explicit TempFile(const std::vector<uint8_t>& bytes) {
        char name[] = "/tmp/alefest-xmdeck-XXXXXX";
        int fd = mkstemp(name);
        // mkstemp replaces the X's in the array itself, so the path can be copied only after the
        // call.
        path = name;
        if (fd >= 0) {
            // A write that fails or falls short leaves an empty path, which the test checks before
            // it loads the file.
            if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) path.clear();
            close(fd);
        }
    }
    ~TempFile() { std::remove(path.c_str()); }
};

TEST(XmdeckApi, AFileLoadsAsItsBytesDo) {
    std::vector<uint8_t> image = WriteXm(TestModule());
    TempFile file(image);
    ASSERT_FALSE(file.path.empty());
    Handle fromFile = NewHandle(), fromMemory = NewHandle();
    ASSERT_EQ(XmdeckLoadFile(fromFile.get(), file.path.c_str(), XmdeckPlayToEnd), XmdeckOk);
    ASSERT_EQ(XmdeckLoadMemory(fromMemory.get(), image.data(), image.size(), XmdeckPlayToEnd),
              XmdeckOk);
    // The frame limit is far beyond the song, so both runs stop at its end: 20 pieces of 4000
    // frames and one of 2272.
    EXPECT_TRUE(RenderInPieces(fromFile.get(), {4000}, 1u << 30) ==
                RenderInPieces(fromMemory.get(), {4000}, 1u << 30));
}

// Replaces the sound backend for the length of one test with one that records. The handles are
// locals of the test body, so they are destroyed before TearDown puts the backend back.
class XmdeckOutput : public testing::Test {
  protected:
    void SetUp() override {
        // Clears what earlier tests recorded, because the tests read Devices[0] and count its
        // blocks and closes from zero.
        ResetRecordingDevices();
        UseSoundBackend(&RecordingBackend);
    }
    void TearDown() override { UseSoundBackend(nullptr); }
};

// Polls the device's counter until enough blocks have arrived. After 20 seconds it gives up and
// returns false, so a stalled output fails the test and doesn't hang it.
bool WaitForBlocks(const RecordingDevice& device, uint32_t blocks) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (device.blocksRecorded.load() < blocks) {
        if (std::chrono::steady_clock::now() > until) return false;
        SleepMilliseconds(2);
    }
    return true;
}

TEST_F(XmdeckOutput, OneHandlePlaysThroughTheDeviceWhileAnotherRenders) {
    std::vector<uint8_t> live = WriteXm(TestModule());
    XmModule other = TestModule();
    // Speed 5 makes rows of 4285 frames against 2571. With different timing, notes and channel
    // count, any state shared between the two handles would change at least one of the results.
    other.tempo = 5;
    other.channels = 3;
    for (uint16_t r = 0; r < 16; r += 2)
        XmCellAt(other, 0, r, 2) = {60, 1, 0, 0x3, 0x20};
    std::vector<uint8_t> rendered = WriteXm(other);
    // 122,880 frames take the live song past its end at 82,272 and into its second round, while
    // the other, 137,120 frames long, is still in its first.
    constexpr size_t Frames = 120 * 1024;
    // Both references are rendered before any output starts, with nothing else playing.
    std::vector<int16_t> liveAlone = RenderBlocks(live, TrackerFaithful, Frames);
    std::vector<int16_t> renderedAlone = RenderBlocks(rendered, TrackerFaithful, Frames);

    Handle a = NewHandle(), b = NewHandle();
    ASSERT_EQ(XmdeckLoadMemory(a.get(), live.data(), live.size(), 0), XmdeckOk);
    ASSERT_EQ(XmdeckLoadMemory(b.get(), rendered.data(), rendered.size(), 0), XmdeckOk);
    ASSERT_EQ(XmdeckStartOutput(a.get()), XmdeckOk);
    EXPECT_EQ(XmdeckOutputPlaying(a.get()), 1u);
    // Runs while the output is still playing the other handle, which is the overlap this test is
    // about.
    std::vector<int16_t> got = RenderInPieces(b.get(), {1000, 2500}, Frames);
    XmdeckPosition at;
    EXPECT_EQ(XmdeckGetPosition(a.get(), &at), XmdeckOk);
    EXPECT_EQ(at.songLength, 2u);
    // The render above can finish long before the device has its 120 blocks, the same 122,880
    // frames as the reference.
    ASSERT_TRUE(WaitForBlocks(Devices[0], 120));
    // The output is stopped before the recording is read, so it is not compared while blocks may
    // still be arriving.
    ASSERT_EQ(XmdeckStopOutput(a.get()), XmdeckOk);
    EXPECT_EQ(XmdeckOutputPlaying(a.get()), 0u);

    EXPECT_TRUE(got == renderedAlone) << "the render differs from its song alone";
    // std::equal below takes no end for the recording and would read past it if it were shorter
    // than the reference.
    ASSERT_GE(Devices[0].recorded.size(), liveAlone.size());
    EXPECT_TRUE(std::equal(liveAlone.begin(), liveAlone.end(), Devices[0].recorded.begin()))
        << "the device did not play the song as it sounds alone";
    // The module stays: rendering goes on where the output had mixed to.
    XmdeckModuleInfo info;
    EXPECT_EQ(XmdeckGetModuleInfo(a.get(), &info), XmdeckOk);
}

TEST_F(XmdeckOutput, ASongPlayedOnceStopsByItselfAndTakesItsModule) {
    XmModule m = TestModule();
    m.tempo = 1; // 857 frames a row: 64 rows in 54 blocks
    Handle h = NewHandle();
    // Four orders, because a song of only 14 blocks is refused by XmdeckStartOutput with
    // XmdeckErrorSongTooShort, as the last case of the next test shows.
    m.orders = {0, 1, 0, 1};
    std::vector<uint8_t> longer = WriteXm(m);
    ASSERT_EQ(XmdeckLoadMemory(h.get(), longer.data(), longer.size(), XmdeckPlayToEnd), XmdeckOk);
    ASSERT_EQ(XmdeckStartOutput(h.get()), XmdeckOk);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (XmdeckOutputPlaying(h.get()) && std::chrono::steady_clock::now() < until)
        SleepMilliseconds(2);
    EXPECT_EQ(XmdeckOutputPlaying(h.get()), 0u) << "the song did not end";
    XmdeckPosition at;
    EXPECT_EQ(XmdeckGetPosition(h.get(), &at), XmdeckErrorNoModule);
    // Stopping after the song has stopped by itself is still a success, and the count of closes
    // below shows that the device is not closed a second time.
    EXPECT_EQ(XmdeckStopOutput(h.get()), XmdeckOk);
    XmdeckModuleInfo info;
    EXPECT_EQ(XmdeckGetModuleInfo(h.get(), &info), XmdeckErrorNoModule);
    EXPECT_EQ(Devices[0].closes.load(), 1);
}

// Every result code, each reached by the call that gives it, each with a
// message of its own.
TEST_F(XmdeckOutput, EveryResultIsReachedAndHasAMessageOfItsOwn) {
    std::vector<uint8_t> good = WriteXm(TestModule());
    // Writes the good module with a single thing changed, so the code that comes back can be put
    // down to that change alone.
    auto broken = [](const std::function<void(XmModule&)>& change) {
        XmModule m = TestModule();
        change(m);
        return WriteXm(m);
    };
    struct Case {
        XmdeckResult expected;
        // Each call gets a new handle without a module and has to do its own setup. Setup results
        // are ignored: if a step fails, the last call returns some other code and the case fails.
        std::function<XmdeckResult(XmdeckPlayer*)> call;
    };
    int16_t frames[2048];
    const Case cases[] = {
        {XmdeckOk,
         [&](XmdeckPlayer* h) { return XmdeckLoadMemory(h, good.data(), good.size(), 0); }},
        {XmdeckSongEnded,
         [&](XmdeckPlayer* h) {
             XmdeckLoadMemory(h, good.data(), good.size(), XmdeckPlayToEnd);
             XmdeckResult r;
             // 81 calls succeed, the last of them with only 352 frames; the 82nd returns the code
             // wanted.
             while ((r = XmdeckRender(h, frames, 1024, nullptr)) == XmdeckOk) {
             }
             return r;
         }},
        {XmdeckErrorNullArgument,
         [&](XmdeckPlayer* h) { return XmdeckRender(h, nullptr, 1024, nullptr); }},
        {XmdeckErrorUnknownFlags,
         [&](XmdeckPlayer* h) { return XmdeckLoadMemory(h, good.data(), good.size(), 4); }},
        {XmdeckErrorNoModule,
         [&](XmdeckPlayer* h) { return XmdeckRender(h, frames, 1024, nullptr); }},
        {XmdeckErrorBusy,
         [&](XmdeckPlayer* h) {
             XmdeckLoadMemory(h, good.data(), good.size(), 0);
             XmdeckStartOutput(h);
             // The result is kept before the output is stopped, since XmdeckErrorBusy is given
             // only while the device has the song.
             XmdeckResult r = XmdeckRender(h, frames, 1024, nullptr);
             XmdeckStopOutput(h);
             return r;
         }},
        {XmdeckErrorOutOfRange,
         [&](XmdeckPlayer* h) {
             XmdeckLoadMemory(h, good.data(), good.size(), 0);
             // The song has orders 0 and 1, so 2 is the first one out of range.
             return XmdeckJumpToOrder(h, 2);
         }},
        {XmdeckErrorOutOfRange, [&](XmdeckPlayer* h) { return XmdeckSetVolume(h, 26); }},
        {XmdeckErrorOutOfMemory,
         [&](XmdeckPlayer* h) {
             // The limit belongs to the handle and must be set before the load that is to run into
             // it.
             XmdeckSetMemoryLimit(h, 256);
             return XmdeckLoadMemory(h, good.data(), good.size(), 0);
         }},
        {XmdeckErrorCannotOpenFile,
         [&](XmdeckPlayer* h) { return XmdeckLoadFile(h, "/nonexistent/song.xm", 0); }},
        {XmdeckErrorModuleTooLarge,
         [&](XmdeckPlayer* h) {
             // Refused on its size alone; the bytes are never read.
             return sizeof(size_t) > 4 ? XmdeckLoadMemory(h, good.data(), size_t(1) << 32 | 1, 0)
                                       : XmdeckErrorModuleTooLarge;
         }},
        {XmdeckErrorModuleSongLength,
         [&](XmdeckPlayer* h) {
             std::vector<uint8_t> bad = broken([](XmModule& m) { m.songLength = 0; });
             return XmdeckLoadMemory(h, bad.data(), bad.size(), 0);
         }},
        {XmdeckErrorModuleChannels,
         [&](XmdeckPlayer* h) {
             std::vector<uint8_t> bad = broken([](XmModule& m) { m.channelField = 65; });
             return XmdeckLoadMemory(h, bad.data(), bad.size(), 0);
         }},
        {XmdeckErrorModulePatternRows,
         [&](XmdeckPlayer* h) {
             // One row more than the 256 an XM pattern can have.
             std::vector<uint8_t> bad = broken([](XmModule& m) { m.patterns[0].rows = 257; });
             return XmdeckLoadMemory(h, bad.data(), bad.size(), 0);
         }},
        {XmdeckErrorModuleInstrument,
         [&](XmdeckPlayer* h) {
             std::vector<uint8_t> bad =
                 broken([](XmModule& m) { m.instruments[0].sampleHeaderSize = 41; });
             return XmdeckLoadMemory(h, bad.data(), bad.size(), 0);
         }},
        {XmdeckErrorModuleSampleLength,
         [&](XmdeckPlayer* h) {
             std::vector<uint8_t> bad =
                 broken([](XmModule& m) { m.instruments[0].samples[0].length = 1 << 22; });
             return XmdeckLoadMemory(h, bad.data(), bad.size(), 0);
         }},
        {XmdeckErrorSoundDevice,
         [&](XmdeckPlayer* h) {
             XmdeckLoadMemory(h, good.data(), good.size(), 0);
             RefusePlay = 1;
             XmdeckResult r = XmdeckStartOutput(h);
             // The switch is shared by all the cases, so it is turned off again before returning;
             // otherwise later starts would be refused too.
             RefusePlay = 0;
             return r;
         }},
        {XmdeckErrorSongTooShort,
         [&](XmdeckPlayer* h) {
             // One order at speed 1: 16 rows of 857 frames, over in 14 blocks.
             std::vector<uint8_t> shortSong = broken([](XmModule& m) {
                 m.tempo = 1;
                 m.orders = {0};
             });
             XmdeckLoadMemory(h, shortSong.data(), shortSong.size(), XmdeckPlayToEnd);
             return XmdeckStartOutput(h);
         }},
    };
    std::set<XmdeckResult> reached;
    std::set<std::string> messages;
    for (const Case& c : cases) {
        Handle h = NewHandle();
        ASSERT_TRUE(h);
        XmdeckResult r = c.call(h.get());
        EXPECT_EQ(r, c.expected) << "expected \"" << XmdeckResultMessage(c.expected) << "\", got \""
                                 << XmdeckResultMessage(r) << "\"";
        // A wrong result is not counted, so a code can't pass as reached through a call that was
        // meant to give another.
        if (r != c.expected) continue;
        if (reached.insert(r).second) messages.insert(XmdeckResultMessage(r));
    }
    // There are 18 cases for 17 codes, because XmdeckErrorOutOfRange is reached both by an order
    // and by a volume step. A new result code needs a case above and a higher number here.
    EXPECT_EQ(reached.size(), 17u) << "every code from XmdeckOk to XmdeckErrorSongTooShort";
    EXPECT_EQ(messages.size(), reached.size()) << "two codes share a message";
    for (const std::string& m : messages)
        EXPECT_FALSE(m.empty());
    // 17 is the first number after the known codes; it still gets a text and not a null pointer.
    EXPECT_STREQ(XmdeckResultMessage(17), "unknown result code");
    // Calls on no player at all.
    EXPECT_EQ(XmdeckLoadMemory(nullptr, good.data(), good.size(), 0), XmdeckErrorNullArgument);
    EXPECT_EQ(XmdeckGetPosition(nullptr, nullptr), XmdeckErrorNullArgument);
    // Nothing to compare here: the test passes if destroying a null player returns.
    XmdeckDestroyPlayer(nullptr);
}

} // namespace
