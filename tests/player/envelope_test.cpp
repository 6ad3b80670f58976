// Envelopes, note periods, frequencies, final volume and panning, and the
// auto-vibrato, seen through the channel and its mixer voice tick by tick.
#include <gtest/gtest.h>

#include "player/effects.h"
#include "player/envelope.h"
#include "player/pitch.h"
#include "playing_song.h"

namespace {

XmEnvelope Envelope(std::vector<XmEnvelopePoint> points, uint8_t type = EnvelopeOn) {
    // The sustain and loop points keep their defaults, so a test that passes EnvelopeSustain or
    // EnvelopeLoop sets them itself afterwards.
    XmEnvelope e;
    e.points = points;
    e.type = type;
    return e;
}

// One channel, one long row (speed 31), a note on row 0 with an instrument
// whose volume envelope is the one given.
XmModule EnvelopeModule(const XmEnvelope& volume, uint16_t rows = 4) {
    // With 31 ticks in the row, an envelope can run its course before another row is read. Tests
    // that need a key-off inside their window lower the tempo afterwards.
    XmModule m = ToneModule(1, rows, 31);
    m.instruments[0].volumeEnvelope = volume;
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0, 0};
    return m;
}

std::vector<int32_t> VolumeLevels(int ticks) {
    std::vector<int32_t> levels;
    for (int i = 0; i < ticks; ++i) {
        // The step comes before the reading, so the first entry is the level during the next tick.
        // A second call goes on where the first one stopped, which the tests use to look at a song
        // in sections.
        StepTick();
        levels.push_back(Channel(0).volumeEnvelope.level);
    }
    return levels;
}

TEST(VolumeEnvelope, FallsLinearlyBetweenTwoPointsAndEndsAtTheLast) {
    ASSERT_TRUE(LoadSong(EnvelopeModule(Envelope({{0, 64}, {10, 0}})), PlayOnce));
    // Each tick takes off 64 / 10 = 6.4 and the level is rounded down: 57.6 gives 57, 51.2 gives
    // 51. Ten ticks cover envelope positions 0 to 9, so the last point comes with the eleventh.
    EXPECT_EQ(VolumeLevels(10), (std::vector<int32_t>{64, 57, 51, 44, 38, 32, 25, 19, 12, 6}));
    EXPECT_FALSE(Channel(0).volumeEnvelope.ended);
    StepTick();
    EXPECT_EQ(Channel(0).volumeEnvelope.level, 0);
    EXPECT_TRUE(Channel(0).volumeEnvelope.ended);
    // Ended: it stands still.
    EXPECT_EQ(VolumeLevels(3), (std::vector<int32_t>{0, 0, 0}));
}

TEST(VolumeEnvelope, HoldsAtTheSustainPointUntilTheKeyIsReleased) {
    // The level climbs 16 a tick to 64 at position 4, where the sustain point sits, and after the
    // release falls by (64 - 32) / 4 = 8 a tick.
    XmModule m = EnvelopeModule(Envelope({{0, 0}, {4, 64}, {8, 32}}, EnvelopeOn | EnvelopeSustain));
    m.instruments[0].volumeEnvelope.sustainPoint = 1;
    m.tempo = 10;
    XmCellAt(m, 0, 1, 0) = {97, 0, 0, 0, 0}; // key-off on row 1, tick 10
    ASSERT_TRUE(LoadSong(m, PlayOnce));
    EXPECT_EQ(VolumeLevels(10), (std::vector<int32_t>{0, 16, 32, 48, 64, 64, 64, 64, 64, 64}));
    // The tick of the key-off still gives 64, since the envelope moves on from the held position
    // only after it. Four more ticks reach the last point and end the envelope.
    EXPECT_EQ(VolumeLevels(5), (std::vector<int32_t>{64, 56, 48, 40, 32}));
    EXPECT_TRUE(Channel(0).volumeEnvelope.ended);
}

TEST(VolumeEnvelope, LoopKeepsRunningAfterTheKeyOff) {
    // The loop's end and its start share one tick: after position 3 comes a single 64, not two, so
    // the pattern repeats every four ticks. The key-off arrives on tick 6, in the middle of the
    // second round, and must leave no trace in the levels.
    XmModule m = EnvelopeModule(Envelope({{0, 64}, {2, 0}, {4, 64}}, EnvelopeOn | EnvelopeLoop));
    m.instruments[0].volumeEnvelope.loopStart = 0;
    m.instruments[0].volumeEnvelope.loopEnd = 2;
    m.tempo = 6;
    XmCellAt(m, 0, 1, 0) = {97, 0, 0, 0, 0};
    ASSERT_TRUE(LoadSong(m, PlayOnce));
    EXPECT_EQ(VolumeLevels(12),
              (std::vector<int32_t>{64, 32, 0, 32, 64, 32, 0, 32, 64, 32, 0, 32}));
}

// A record as a malformed module could leave it if nothing repaired it: more
// points than the record holds, loop and sustain points outside them.
InstrumentRecord OverfullInstrument() {
    InstrumentRecord ins{};
    // The levels rise from 0 to 11 along with the index, so a level above 11 can come only from
    // outside these points. The last one sits at tick 22.
    for (int i = 0; i < 12; ++i)
        ins.volumeEnvelope[i] = {uint16_t(2 * i), uint16_t(i)};
    // The count, the sustain point and the loop start all lie outside the twelve points. The loop
    // end, 11, is in range, so checking the end alone would let the loop through.
    ins.volumePointCount = 200;
    ins.volumeSustainPoint = 150;
    ins.volumeLoopStart = 100;
    ins.volumeLoopEnd = 11;
    ins.volumeType = EnvelopeOn | EnvelopeSustain | EnvelopeLoop;
    // Whatever follows the points in the record must never be taken for one.
    ins.panningEnvelope[0] = {0, 60000};
    return ins;
}

TEST(VolumeEnvelope, NeverReadsBeyondTheTwelvePointsOfTheRecord) {
    InstrumentRecord ins = OverfullInstrument();
    EnvelopeShape shape = EnvelopeOf(ins, VolumeEnvelope);
    EXPECT_EQ(shape.pointCount, 12);
    EXPECT_FALSE(shape.type & EnvelopeLoop); // its start point does not exist

    EnvelopeState e{};
    // Sixty ticks are well past the last point at tick 22, so a walk that went on beyond it would
    // have time to show. The impossible sustain point 150 must not hold the envelope up either.
    for (int tick = 0; tick < 60; ++tick) {
        StepEnvelope(e, shape, false);
        ASSERT_LE(e.nextPoint, 11);
        ASSERT_LE(e.level, 11);
    }
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.level, 11); // the last stored point

    ChannelState c{};
    // Position 250 is far behind tick 22, so the search for the surrounding points must stop at
    // the last one.
    SetEnvelopePosition(c, ins, 250);
    EXPECT_TRUE(c.volumeEnvelope.ended);
    EXPECT_EQ(c.volumeEnvelope.level, 11);
}

TEST(VolumeEnvelope, SetPositionLandsBetweenPoints) {
    InstrumentRecord ins{};
    ins.volumeEnvelope[0] = {0, 64};
    ins.volumeEnvelope[1] = {10, 0};
    ins.volumeEnvelope[2] = {20, 40};
    ins.volumePointCount = 3;
    ins.volumeType = EnvelopeOn;
    struct Case {
        uint8_t xx;
        int32_t level, next, tick;
        uint8_t ended;
    } cases[] = {{0, 64, 1, 0, 0},   {5, 32, 1, 5, 0},   {10, 0, 1, 10, 0},
                 {15, 20, 2, 15, 0}, {20, 40, 2, 20, 0}, {21, 40, 2, 0, 1}};
    // Landing exactly on a point keeps it as the next one: 10 gives level 0 with next point 1, and
    // 15 lies halfway up to point 2, at 20. Position 20 is the last point but not yet ended; 21 is
    // beyond it, which sets ended and puts the tick back to 0.
    for (const Case& k : cases) {
        // A fresh state for every case keeps the tick and the ended mark of one from reaching the
        // next.
        ChannelState c{};
        SetEnvelopePosition(c, ins, k.xx);
        EXPECT_EQ(c.volumeEnvelope.level, k.level) << int(k.xx);
        EXPECT_EQ(c.volumeEnvelope.nextPoint, k.next) << int(k.xx);
        EXPECT_EQ(c.volumeEnvelope.tick, k.tick) << int(k.xx);
        EXPECT_EQ(c.volumeEnvelope.ended, k.ended) << int(k.xx);
    }
}

TEST(KeyOff, SilencesANoteWithoutVolumeEnvelopeOnItsRowEvenWithoutFadeout) {
    // Three ticks to a row: the first loop plays row 0, the single step after it is the key-off's
    // first tick, and the last loop ends on the first tick of row 2.
    XmModule m = ToneModule(1, 4, 3);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0, 0};
    XmCellAt(m, 0, 1, 0) = {97, 0, 0, 0, 0};
    XmCellAt(m, 0, 2, 0) = {49, 0, 0, 0, 0}; // a note without instrument stays released
    ASSERT_TRUE(LoadSong(m, PlayOnce));
    for (int i = 0; i < 3; ++i)
        StepTick();
    EXPECT_EQ(Channel(0).voice->finalVolume, 127);
    StepTick();
    EXPECT_EQ(Channel(0).voice->finalVolume, 0);
    for (int i = 0; i < 3; ++i)
        StepTick();
    EXPECT_NE(Channel(0).voice->sample, nullptr); // the note started...
    EXPECT_EQ(Channel(0).voice->finalVolume, 0);  // ...silent
}

TEST(NotePeriod, LinearAndAmigaTables) {
    struct Case {
        bool linear;
        int32_t n, finetune, period;
        uint32_t frequency;
    } cases[] = {
        {true, 76, 100, 2766, 44092}, // the show's note 49 with relative note 28
        {true, 48, 0, 4608, 8363},
        {true, 40, 4, 7680 - 64 * 40 - 2, 0},
        {false, 48, 0, 1712, 8363},
        {false, 60, 0, 856, 16726},
        {false, 48, 127, 1712 + 127 * (1616 - 1712) / 128, 0},
        {false, 48, -128, 1814, 0},
    };
    // The linear period is 7680 - 64 * n less half the finetune: 7680 - 4864 - 50 = 2766. The
    // Amiga finetune moves between neighbouring semitones in 128ths: 127 * (1616 - 1712) / 128 is
    // cut to -95, giving 1617.
    for (const Case& k : cases) {
        int32_t period = k.linear ? LinearPeriod(k.n, k.finetune) : AmigaPeriod(k.n, k.finetune);
        EXPECT_EQ(period, k.period) << k.linear << " " << k.n << " " << k.finetune;
        // A frequency of 0 in the table marks a case that checks the period alone.
        if (k.frequency) {
            EXPECT_EQ(PeriodFrequency(k.linear, period, 0), k.frequency) << k.n;
        }
    }
    // A period of 0 or less plays at 40 Hz, on both tables.
    EXPECT_EQ(PeriodFrequency(true, 0, 0), 40u);
    // The offset is added before the test for 0, so a valid period of 100 can still end up there.
    // Dividing by the sum unchecked would be a division by zero.
    EXPECT_EQ(PeriodFrequency(false, 100, -100), 40u);
    EXPECT_EQ(PeriodFrequency(true, -5000000, 0), 40u);
    // On the linear table a positive pitch offset raises the pitch, on the
    // Amiga table it lowers it.
    EXPECT_GT(PeriodFrequency(true, 4608, 64), 8363u);
    EXPECT_LT(PeriodFrequency(false, 1712, 64), 8363u);
}

TEST(NotePeriod, ANoteTakesItsSamplesRelativeNoteAndFinetune) {
    for (bool linear : {true, false}) {
        XmModule m = ToneModule(1, 2);
        m.flags = linear ? 1 : 0;
        m.instruments[0].samples[0].relativeNote = 28;
        m.instruments[0].samples[0].finetune = linear ? 100 : 0;
        // The relative note is added to n before the lookup. Note 49 becomes 48 + 28 = 76 on the
        // linear table, and note 21 becomes 20 + 28 = 48 on the Amiga one, so both land on periods
        // known from the table test.
        XmCellAt(m, 0, 0, 0) = {linear ? uint8_t(49) : uint8_t(21), 1, 0, 0, 0};
        ASSERT_TRUE(LoadSong(m, PlayOnce));
        StepTick();
        EXPECT_EQ(Channel(0).period, linear ? 2766 : 1712);
        EXPECT_EQ(Channel(0).notePeriod, Channel(0).period);
    }
}

TEST(FinalVolume, FollowsVolumeGlobalVolumeEnvelopeAndFadeout) {
    SongState song{};
    ChannelState c{};
    MixVoice voice{};
    InstrumentRecord ins{};
    // UpdateVoice writes its results through the channel's voice pointer, so even this bare
    // channel needs a voice behind it.
    c.voice = &voice;
    song.voices = &voice;
    song.frequencyFlags = 1;
    struct Case {
        int32_t volume, offset, global, envelope, fadeout, v;
    } cases[] = {
        {64, 0, 64, 64, 65536, 127},
        {32, 0, 64, 64, 65536, 63},
        {64, 0, 32, 64, 65536, 63},
        {64, 0, 64, 32, 65536, 63},
        {64, 0, 64, 64, 32768, 63},
        {80, 0, 64, 64, 65536, 127},
        {10, -20, 64, 64, 65536, 0},
        {-5, 0, -64, 64, 65536, 9},
        {2000000000, 0, 2000000000, 64, 65536, 127},
        {64, 0, 64, 60000, 65536, 127},
        // A malformed envelope's level can wrap below zero.
        {64, 0, 64, -30000, 65536, 0},
    };
    // Volume plus offset, global volume, envelope and fadeout are multiplied and the product
    // scaled so that full values give 127, then held within 0 to 127. Signs multiply too: -5 * -64
    // is 320, and 320 / 4096 * 127 = 9.9 gives 9. The case with two volumes of 2000000000 needs a
    // product wider than 32 bits.
    for (const Case& k : cases) {
        c.volume = k.volume;
        c.volumeOffset = k.offset;
        song.GlobalVolume = k.global;
        c.volumeEnvelope.level = k.envelope;
        c.fadeoutLevel = k.fadeout;
        c.updateFlags = VolumeFlag;
        UpdateVoice(song, c, EmptySample, ins);
        EXPECT_EQ(voice.finalVolume, k.v) << k.volume << " " << k.global << " " << k.envelope;
    }
}

TEST(FinalPanning, PanningEnvelopeSwingsAroundTheChannelPanning) {
    SongState song{};
    ChannelState c{};
    MixVoice voice{};
    InstrumentRecord ins{};
    c.voice = &voice;
    song.voices = &voice;
    struct Case {
        int32_t panning, level, p;
    } cases[] = {
        {128, 0, 0}, {128, 64, 255}, {128, 32, 128}, {255, 64, 255}, {0, 0, 0},
        {64, 0, 0},  {64, 48, 96},   {192, 16, 160}, {-300, 64, 0},  {900, 0, 255},
    };
    // Level 32 is the middle, and the swing is as wide as the way from the channel's panning to
    // the nearer edge: at 192 that is 64, so level 16 gives 192 - 16 * 64 / 32 = 160. The result
    // is held within 0 to 255, which turns 128 + 128 = 256 into 255.
    for (const Case& k : cases) {
        c.panning = k.panning;
        c.panningEnvelope.level = k.level;
        c.updateFlags = PanningFlag;
        UpdateVoice(song, c, EmptySample, ins);
        EXPECT_EQ(voice.finalPanning, k.p) << k.panning << " " << k.level;
    }
}

TEST(PanningEnvelope, ItsExtremesPanANoteFullyLeftAndRight) {
    for (uint16_t y : {uint16_t(0), uint16_t(64)}) {
        XmModule m = ToneModule(1, 2);
        // Both points have the same height, so the level stays put and the result does not depend
        // on the tick looked at.
        m.instruments[0].panningEnvelope = Envelope({{0, y}, {10, y}});
        XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0, 0};
        ASSERT_TRUE(LoadSong(m, PlayOnce));
        StepTick();
        EXPECT_EQ(Channel(0).voice->finalPanning, y == 0 ? 0 : 255);
    }
}

TEST(AutoVibrato, WavesOfTheFourTypes) {
    struct Case {
        uint8_t type;
        uint32_t pos;
        int32_t w;
    } cases[] = {
        {0, 0, 0},    {0, 64, 64},  {0, 32, 45},   {0, 128, 0},  {0, 192, -64}, {0, 96, 45},
        {1, 0, 64},   {1, 127, 64}, {1, 128, -64}, {2, 0, 0},    {2, 1, -1},    {2, 127, -64},
        {2, 128, 64}, {2, 255, 0},  {3, 1, 0},     {3, 128, 64}, {3, 129, -64}, {3, 255, -1},
    };
    // The cycle has 256 positions and a height of 64. The two ramps move half a unit per position,
    // rounded down, and mirror each other: type 2 falls to -64 and jumps up at 128, type 3 rises
    // to 64 at 128 and jumps down after it.
    for (const Case& k : cases)
        EXPECT_EQ(AutoVibratoWave(k.type, k.pos), k.w) << int(k.type) << " " << k.pos;
}

TEST(AutoVibrato, SineOfDepth16GivesPlusAndMinus16AndSweepsIn) {
    XmModule m = ToneModule(1, 2, 8);
    m.instruments[0].autoVibratoDepth = 16;
    // A rate of 64 is a quarter of the cycle per tick, so the sine is met at 0, 64, 0 and -64.
    // Times the depth of 16 and divided by 64, that is 0, 16, 0 and -16.
    m.instruments[0].autoVibratoRate = 64;
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0, 0};
    ASSERT_TRUE(LoadSong(m, PlayOnce));
    std::vector<int32_t> offsets;
    for (int i = 0; i < 8; ++i) {
        StepTick();
        offsets.push_back(Channel(0).pitchOffset);
    }
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 16, 0, -16, 0, 16, 0, -16}));

    // With a sweep of 4 the depth grows over the first ticks: counter 0, 1, 2, ...
    m.instruments[0].autoVibratoSweep = 4;
    // A rate of 0 freezes the wave at position 0, so whatever still changes in the offset comes
    // from the sweep: 16 * 1 / 4 = 4, then 8 and 12, until the full 16 is reached at counter 4 and
    // held.
    m.instruments[0].autoVibratoRate = 0;
    m.instruments[0].autoVibratoType = 1; // square: +64 all along
    // Loading the changed module again starts the note, and with it the sweep's counter, from the
    // beginning.
    ASSERT_TRUE(LoadSong(m, PlayOnce));
    offsets.clear();
    for (int i = 0; i < 6; ++i) {
        StepTick();
        offsets.push_back(Channel(0).pitchOffset);
    }
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 4, 8, 12, 16, 16}));
}

} // namespace
