// What the cells of a row do to their channel, tick by tick: the volume
// column and the effect commands.
#include <gtest/gtest.h>

#include <climits>

#include "player/effects.h"
#include "player/mixer.h"
#include "playing_song.h"

namespace {

// One channel, speed 6; row 0 holds a note (49: period 4608 on the linear
// table) of instrument 1 with the given volume column and effect.
XmModule OneRow(uint8_t volume, uint8_t effect, uint8_t parameter, uint8_t sampleVolume = 64) {
    // Callers overwrite what they need: a later row, the speed or the flags. Row 0 is filled here
    // and the other rows stay empty, so what row 0 sets can be followed into the next row.
    XmModule m = MakeXmModule(1, 4);
    // For these songs the tempo field is the number of ticks in a row, so six calls of StepTick
    // play exactly row 0 and the seventh starts row 1.
    m.tempo = 6;
    // The sample's own volume is what a note with an instrument starts from when neither the
    // volume column nor an effect sets another.
    m.instruments.push_back(MakeXmInstrument(SquareSample(1000, sampleVolume)));
    XmCellAt(m, 0, 0, 0) = {49, 1, volume, effect, parameter};
    return m;
}

TEST(Arpeggio, OffsetsFollowTheTickOnBothTables) {
    ASSERT_TRUE(LoadSong(OneRow(0, 0, 0x37), PlayOnce));
    // The parameter's two digits are semitones, played in a cycle of three ticks: none, 3, 7. A
    // semitone on the linear table is 64 units, hence 3 * 64 = 192 and 7 * 64 = 448. The offset
    // stands beside the period, which is left alone.
    EXPECT_EQ(Collect(6, [](auto& c) { return c.pitchOffset; }), (V{0, 192, 448, 0, 192, 448}));

    XmModule amiga = OneRow(0, 0, 0x37);
    // Clearing the flags takes the song off the linear table and onto the Amiga one.
    amiga.flags = 0;
    ASSERT_TRUE(LoadSong(amiga, PlayOnce));
    // Note 49 is n = 48 (period 1712); three and seven semitones up are
    // shorter periods, so the offsets are negative.
    EXPECT_EQ(Collect(6, [](auto& c) { return c.pitchOffset; }),
              (V{0, 1440 - 1712, 1143 - 1712, 0, 1440 - 1712, 1143 - 1712}));
}

// The high digit picks the action. 0x63 slides on the first tick too, so the first value seen is
// 32 - 3 = 29 and the sixth 32 - 6 * 3 = 14, while 0x83 takes its 3 off once, on the first tick.
// 0x55 lies past 0x50, the highest set-volume value, and does nothing.
TEST(VolumeColumn, FirstAndLaterTickActions) {
    struct Case {
        uint8_t v;
        V volumes;
        int32_t panning;
    } cases[] = {
        {0x00, {32, 32, 32, 32, 32, 32}, 128}, {0x30, {32, 32, 32, 32, 32, 32}, 128},
        {0x10, {0, 0, 0, 0, 0, 0}, 128},       {0x50, {64, 64, 64, 64, 64, 64}, 128},
        {0x55, {32, 32, 32, 32, 32, 32}, 128}, {0x63, {29, 26, 23, 20, 17, 14}, 128},
        {0x73, {35, 38, 41, 44, 47, 50}, 128}, {0x83, {29, 29, 29, 29, 29, 29}, 128},
        {0x93, {35, 35, 35, 35, 35, 35}, 128}, {0xC4, {32, 32, 32, 32, 32, 32}, 64},
        {0xD2, {32, 32, 32, 32, 32, 32}, 116}, {0xE2, {32, 32, 32, 32, 32, 32}, 140},
    };
    for (const Case& k : cases) {
        // A sample volume of 32 leaves room to slide both ways.
        ASSERT_TRUE(LoadSong(OneRow(k.v, 0, 0, 32), PlayOnce));
        EXPECT_EQ(Collect(6, [](auto& c) { return c.volume; }), k.volumes) << std::hex << int(k.v);
        // Panning is read after the sixth tick, so a slide shows its sum: 0xD2 gives 128 - 6 * 2 =
        // 116 and 0xE2 gives 140. 0xC4 sets 4 * 16 = 64.
        EXPECT_EQ(Channel(0).panning, k.panning) << std::hex << int(k.v);
    }
}

// The slide skips the first tick of a row, so a row of six ticks moves the volume five times: 60 +
// 5 * 4 = 80, past the nominal top of 64. The 80 has to survive into row 1, or the way down would
// start from 64.
TEST(VolumeSlide, SlidesUnclampedAndRemembersItsParameter) {
    XmModule m = OneRow(0, 0xA, 0x40, 60);
    XmCellAt(m, 0, 1, 0) = {0, 0, 0, 0xA, 0x04};
    // A parameter of 0 repeats the last one, here 0x04, so row 2 goes on falling from 60 to 40.
    XmCellAt(m, 0, 2, 0) = {0, 0, 0, 0xA, 0x00};
    ASSERT_TRUE(LoadSong(m, PlayOnce));
    EXPECT_EQ(Collect(18, [](auto& c) { return c.volume; }),
              (V{60, 64, 68, 72, 76, 80, 80, 76, 72, 68, 64, 60, 60, 56, 52, 48, 44, 40}));
}

// Each digit counts one tick more than it says: 2 gives three ticks of sound, 1 gives two of
// silence. The cycle of five does not fit the row of six, so row 1 goes on inside the second
// cycle. Starting the cycle afresh at the row, or taking the 0 there as a new parameter, would
// change the pattern from tick 8 on.
TEST(Tremor, T21SoundsThreeTicksAndIsSilentForTwoAcrossRows) {
    XmModule m = OneRow(0, 0x1D, 0x21);
    XmCellAt(m, 0, 1, 0) = {0, 0, 0, 0x1D, 0x00};
    ASSERT_TRUE(LoadSong(m, PlayOnce));
    EXPECT_EQ(Collect(12, [](auto& c) { return c.voice->finalVolume; }),
              (V{127, 127, 127, 0, 0, 127, 127, 127, 0, 0, 127, 127}));
}

// For 0x1B the low digit is the distance between triggers in ticks and the high digit the volume
// change made at each: 1 takes one off, 7 halves, 8 leaves it. The trigger on tick 0 is the note's
// own and changes no volume. A distance of 0 must mean no retrigger, not a division by zero.
TEST(Retrigger, MultiRetriggerAndE9OnTheirTicks) {
    struct Case {
        uint8_t effect, parameter;
        V triggers;
        V volumes;
    } cases[] = {
        {0x1B, 0x12, {1, 0, 1, 0, 1, 0}, {64, 64, 63, 63, 62, 62}},
        {0x1B, 0x82, {1, 0, 1, 0, 1, 0}, {64, 64, 64, 64, 64, 64}},
        {0x1B, 0x73, {1, 0, 0, 1, 0, 0}, {64, 64, 64, 32, 32, 32}},
        {0x1B, 0x00, {1, 0, 0, 0, 0, 0}, {64, 64, 64, 64, 64, 64}},
        {0xE, 0x92, {1, 0, 1, 0, 1, 0}, {64, 64, 64, 64, 64, 64}},
        {0xE, 0x90, {1, 0, 0, 0, 0, 0}, {64, 64, 64, 64, 64, 64}},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(LoadSong(OneRow(0, k.effect, k.parameter), PlayOnce));
        V triggers, volumes;
        for (int i = 0; i < 6; ++i) {
            StepTick();
            // The flag has to be read after every single tick, since it marks the tick on which
            // the voice was triggered and is gone on the next.
            triggers.push_back((Channel(0).updateFlags & TriggerFlag) ? 1 : 0);
            volumes.push_back(Channel(0).volume);
        }
        EXPECT_EQ(triggers, k.triggers) << std::hex << int(k.effect) << " " << int(k.parameter);
        EXPECT_EQ(volumes, k.volumes) << std::hex << int(k.effect) << " " << int(k.parameter);
    }
}

bool AnyVoicePlays() {
    // A channel owns two voices and a new note may take either, so both are searched rather than
    // the one the channel points at now.
    for (uint32_t i = 0; i < DefaultPlayer.song.channelCount * 2; ++i)
        if (DefaultPlayer.song.voices[i].sample != nullptr) return true;
    return false;
}

// A delay of 0 or one past the row's six ticks (0xD9) loses the note. A cut on tick 0 does
// nothing, while 0xC3 sets the volume to 0 from tick 3 on.
TEST(NoteDelayAndCut, DelayStartsTheNoteOnItsTickAndCutSilencesIt) {
    struct Case {
        uint8_t parameter;
        int startTick; // -1: the note never starts
        V volumes;
    } cases[] = {
        // The note that never starts leaves the fresh channel's volume 0.
        {0xD0, -1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0xD2,
         2,
         {0, 0, 64, 64, 64, 64, 64, 64, 64, 64, 64,
          64}}, // back to the fresh channel's 0 until then
        {0xD9, -1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0xC0, 0, {64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64}},
        {0xC3, 0, {64, 64, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        XmModule m = OneRow(0, 0xE, k.parameter);
        ASSERT_TRUE(LoadSong(m, PlayOnce));
        int started = -1;
        V volumes;
        // Twelve ticks take in the empty row 1 as well, so a delay of 9 that spilled over into the
        // next row would be caught as a start.
        for (int i = 0; i < 12; ++i) {
            StepTick();
            // The first tick with a sounding voice is kept; later ones must not overwrite it.
            if (started < 0 && AnyVoicePlays()) started = i;
            volumes.push_back(Channel(0).volume);
        }
        EXPECT_EQ(started, k.startTick) << std::hex << int(k.parameter);
        EXPECT_EQ(volumes, k.volumes) << std::hex << int(k.parameter);
    }
}

TEST(NoteDelay, ED0LeavesTheChannelAsTheRowFoundIt) {
    XmModule m = OneRow(0x30, 0, 0); // volume 32 on row 0
    m.tempo = 2;
    // Had any of this cell taken hold, it would show: note 61 is an octave up, with period 3840 in
    // place of 4608, and the instrument would bring the volume back to 64.
    XmCellAt(m, 0, 1, 0) = {61, 1, 0, 0xE, 0xD0};
    ASSERT_TRUE(LoadSong(m, PlayOnce));
    StepTick();
    StepTick();
    // With two ticks to a row, both ticks of row 0 are over here, and this is the voice its note
    // plays on.
    MixVoice* before = Channel(0).voice;
    StepTick(); // row 1: ED0 with a new note and instrument
    EXPECT_EQ(Channel(0).volume, 32);
    EXPECT_EQ(Channel(0).period, 4608);
    EXPECT_EQ(Channel(0).voice, before);
    EXPECT_EQ(Channel(0).updateFlags & (TriggerFlag | VolumeFlag | PanningFlag), 0);
}

// The parameter counts blocks of 256 frames, and the start must lie before the end of the sample,
// or of its loop if it has one. For the 1000 frames here, 3 * 256 = 768 fits and 4 * 256 = 1024
// does not. A loop of 100 + 400 ends at 500, so 512 is already too far.
TEST(SampleOffset, StartsInsideTheSampleOrRewindsThePlayingVoice) {
    struct Case {
        uint32_t loopStart, loopLength; // 0, 0: no loop
        uint8_t parameter;
        bool starts;
        uint32_t startPosition;
    } cases[] = {
        {0, 0, 0x02, true, 512},     {0, 0, 0x03, true, 768},     {0, 0, 0x04, false, 0},
        {0, 0, 0x10, false, 0},      {100, 400, 0x01, true, 256}, {100, 400, 0x02, false, 0},
        {100, 900, 0x03, true, 768},
    };
    for (const Case& k : cases) {
        XmModule m = MakeXmModule(1, 4);
        // One tick per row lets the second StepTick reach the row with the offset.
        m.tempo = 1;
        XmSample s = SquareSample(1000);
        if (k.loopLength) {
            s.loopStart = k.loopStart;
            s.loopLength = k.loopLength;
            s.loopType = 1;
        }
        m.instruments.push_back(MakeXmInstrument(s));
        XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0, 0};
        XmCellAt(m, 0, 1, 0) = {49, 1, 0, 9, k.parameter};
        ASSERT_TRUE(LoadSong(m, PlayOnce));
        StepTick();
        static int32_t frames[2 * 200];
        // Mixing 200 frames moves the first note off position 0. Without it, the check that the
        // voice was rewound to 0 would pass even if nothing had happened. The buffer holds two
        // values per frame, left and right.
        MixVoices(DefaultPlayer.song.voices, 2, frames, 200);
        MixVoice* first = Channel(0).voice;
        ASSERT_GT(first->position, 0u);
        StepTick();
        MixVoice* now = Channel(0).voice;
        EXPECT_NE(now->sample, nullptr);
        if (k.starts) {
            // A note that starts goes to the channel's other voice. Nothing is mixed after the
            // second tick, so its position is still the exact start, such as 2 * 256 = 512.
            EXPECT_NE(now, first) << int(k.parameter);
            EXPECT_EQ(now->position, k.startPosition) << int(k.parameter);
        } else {
            // The row's note does not start; the sound playing goes back to the
            // start of its sample.
            EXPECT_EQ(now, first) << int(k.parameter);
            EXPECT_EQ(now->position, 0u) << int(k.parameter);
            EXPECT_EQ(now->positionFraction, 0u) << int(k.parameter);
            EXPECT_EQ(now->startOffset, 0) << int(k.parameter);
        }
    }
}

// Effects 1 and 2 move the period by four times the parameter on each tick but the first: 0x10
// gives 16 * 4 = 64. The fine slides E1 and E2 act once, on the first tick, also times four (2 * 4
// = 8), and 0x21 acts once with the bare digit, 3. With 0xFF the last step would go from 528 to
// -492 and is held at 1.
TEST(PitchEffects, PeriodsTickByTick) {
    struct Case {
        uint8_t effect, parameter;
        V periods;
    } cases[] = {
        {0x1, 0x10, {4608, 4544, 4480, 4416, 4352, 4288}},
        {0x2, 0x10, {4608, 4672, 4736, 4800, 4864, 4928}},
        {0x1, 0xFF, {4608, 3588, 2568, 1548, 528, 1}}, // not below 1
        {0xE, 0x12, {4600, 4600, 4600, 4600, 4600, 4600}},
        {0xE, 0x22, {4616, 4616, 4616, 4616, 4616, 4616}},
        {0x21, 0x13, {4605, 4605, 4605, 4605, 4605, 4605}},
        {0x21, 0x23, {4611, 4611, 4611, 4611, 4611, 4611}},
        {0x21, 0x33, {4608, 4608, 4608, 4608, 4608, 4608}},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(LoadSong(OneRow(0, k.effect, k.parameter), PlayOnce));
        EXPECT_EQ(Collect(6, [](auto& c) { return c.period; }), k.periods)
            << std::hex << int(k.effect) << " " << int(k.parameter);
    }
}

TEST(TonePortamento, WithAnInstrumentRestoresVolumeButKeepsSlidingFromTheOldNote) {
    XmModule m = OneRow(0, 0xC, 0x20); // volume 32
    // Note 61 is the target of the slide and does not replace the note sounding, while the
    // instrument beside it reloads the sample's volume of 64 over the 32 set on row 0.
    XmCellAt(m, 0, 1, 0) = {61, 1, 0, 3, 0x10};
    ASSERT_TRUE(LoadSong(m, PlayOnce));
    for (int i = 0; i < 6; ++i)
        StepTick();
    EXPECT_EQ(Channel(0).volume, 32);
    V periods = Collect(6, [](auto& c) { return c.period; });
    // The first tick of the row does not slide, so five steps of 64 end at 4288, still short of
    // the target 3840.
    EXPECT_EQ(periods, (V{4608, 4544, 4480, 4416, 4352, 4288}));
    EXPECT_EQ(Channel(0).volume, 64);
    EXPECT_EQ(Channel(0).portamentoTarget, 4608 - 12 * 64);
    // On a longer row it stops at the target.
    XmModule longer = m;
    // The way is 12 * 64 = 768 units, so twelve sliding ticks reach it: 3904 at tick 11 and 3840
    // at tick 12. The three ticks left must not run past it.
    longer.tempo = 16;
    ASSERT_TRUE(LoadSong(longer, PlayOnce));
    for (int i = 0; i < 16; ++i)
        StepTick();
    periods = Collect(16, [](auto& c) { return c.period; });
    EXPECT_EQ(periods.back(), 3840);
    EXPECT_EQ(periods[12], 3840);
    EXPECT_EQ(periods[11], 3904);
}

TEST(SetFinetune, E54ChangesTheSampleForLaterNotes) {
    XmModule m = OneRow(0, 0xE, 0x54);
    // Note 41 is n = 40. The digit 4 is stored as finetune 4, and half of that comes off the
    // linear period: 7680 - 64 * 40 - 2 = 5118.
    XmCellAt(m, 0, 1, 0) = {41, 1, 0, 0, 0};
    m.tempo = 1;
    ASSERT_TRUE(LoadSong(m, PlayOnce));
    StepTick();
    EXPECT_EQ(Channel(0).period, 4608); // this row's note already had its period
    StepTick();
    EXPECT_EQ(Channel(0).period, 7680 - 64 * 40 - 2);
}

TEST(SetFinetune, NeverChangesTheSharedEmptySample) {
    XmModule m = MakeXmModule(1, 2);
    m.tempo = 1;
    // A cell that has no instrument to play falls back on EmptySample. That object is shared, so a
    // finetune of 7 written into it would leak into whatever else uses it.
    XmCellAt(m, 0, 0, 0) = {49, 0, 0, 0xE, 0x57}; // no instruments at all
    ASSERT_TRUE(LoadSong(m, PlayOnce));
    StepTick();
    EXPECT_EQ(EmptySample->finetune, 0);
}

// The 256 rows are there for the count: one release per row would bring a byte that is merely
// counted up back to 0, and the note would sound as if its key were held again.
TEST(KeyOff, StaysReleasedHoweverManyKeyOffsCome) {
    XmModule m = MakeXmModule(1, 256);
    m.tempo = 1;
    m.instruments.push_back(MakeXmInstrument(SquareSample()));
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0x14, 0};
    for (uint16_t r = 1; r < 256; ++r)
        XmCellAt(m, 0, r, 0) = {97, 0, 0, 0x14, 0};
    ASSERT_TRUE(LoadSong(m));
    for (int i = 0; i < 256; ++i)
        StepTick();
    EXPECT_NE(Channel(0).keyOff, 0);
    EXPECT_EQ(Channel(0).voice->finalVolume, 0);
}

TEST(Slides, RunningForeverNeitherOverflowNorWrap) {
    XmModule m = OneRow(0x7F, 0x2, 0xFF);
    XmCellAt(m, 0, 1, 0) = {0, 0, 0x6F, 0xE, 0x1F};
    ASSERT_TRUE(LoadSong(m, PlayOnce));
    // The first tick has to pass before the extremes are planted, because the row's note sets
    // period and volume on it.
    StepTick();
    // Ten below the limit, the next step overflows a plain int: the period gains 255 * 4 = 1020
    // and the volume 15 on a tick.
    Channel(0).period = INT_MAX - 10;
    Channel(0).volume = INT_MAX - 10;
    for (int i = 0; i < 5; ++i)
        StepTick();
    EXPECT_GT(Channel(0).period, 1 << 29); // still far down, not wrapped round
    EXPECT_GT(Channel(0).volume, 1 << 29);
    EXPECT_EQ(Channel(0).voice->finalVolume, 127);
    // These six ticks are row 1, which pulls the other way: the volume falls by 15 a tick and E1F
    // takes 15 * 4 = 60 off the period once.
    Channel(0).period = INT_MIN + 10;
    Channel(0).volume = INT_MIN + 10;
    for (int i = 0; i < 6; ++i)
        StepTick();
    EXPECT_LT(Channel(0).period, -(1 << 29));
    EXPECT_LT(Channel(0).volume, -(1 << 29));
    EXPECT_EQ(Channel(0).voice->finalVolume, 0);
}

TEST(WaveValue, SineSquareAndFallingRamp) {
    struct Case {
        uint8_t waveform, position, depth;
        int32_t value;
    } cases[] = {
        {0, 0, 32, 0},   {0, 8, 32, 90},  {0, 16, 32, 127}, {0, 48, 32, -127}, {0, 16, 0xF0, -64},
        {0, 16, 15, 59}, {2, 0, 32, 127}, {2, 31, 32, 127}, {2, 32, 32, -127}, {3, 63, 32, -127},
        {1, 0, 32, 127}, {1, 31, 32, 3},  {1, 32, 32, -2},  {1, 63, 32, -127}, {5, 0, 32, 127},
    };
    // A depth of 32 gives the full wave of 127 and others scale it, rounding down: 127 * 15 / 32 =
    // 59. The depth counts as a signed byte, so 0xF0 is -16 and gives -63.5, rounded to -64.
    for (const Case& k : cases) {
        uint8_t p = k.position;
        EXPECT_EQ(WaveValue(p, 5, k.depth, k.waveform), k.value)
            << int(k.waveform) << " " << int(k.position);
        // The call returns the value at the old position and then moves on by the speed, wrapping
        // at 64: from 63 a speed of 5 leads to 4.
        EXPECT_EQ(p, (k.position + 5) % 64);
    }
    // The ramp falls over the whole cycle, positive in the first half and
    // negative in the second, like the other waves.
    uint8_t p = 0;
    // One above the highest value of the wave, so the first comparison holds too.
    int32_t last = 128;
    for (int i = 0; i < 64; ++i) {
        int32_t v = WaveValue(p, 1, 32, 1);
        EXPECT_LT(v, last) << i;
        EXPECT_EQ(v < 0, i >= 32) << i;
        last = v;
    }
    EXPECT_EQ(p, 0);
}

// Each handler sits at its effect number: a table of the effects not shown
// above, with the value each one changes, tick by tick.
TEST(EffectTables, EachEffectChangesItsValueOnItsTicks) {
    using Value = int32_t (*)(const ChannelState&);
    // Lambdas without captures turn into plain function pointers, which lets a table row name the
    // value it watches.
    Value volume = [](const ChannelState& c) { return c.volume; };
    Value panning = [](const ChannelState& c) { return c.panning; };
    Value volumeOffset = [](const ChannelState& c) { return c.volumeOffset; };
    Value waveforms = [](const ChannelState& c) { return int32_t(c.waveformControl); };
    Value global = [](const ChannelState&) { return DefaultPlayer.song.GlobalVolume; };
    struct Case {
        uint8_t effect, parameter;
        Value value;
        V values;
    } cases[] = {
        {0x5, 0x02, volume, {64, 62, 60, 58, 56, 54}},
        {0x6, 0x20, volume, {64, 66, 68, 70, 72, 74}},
        {0x7, 0x48, volumeOffset, {0, 0, 12, 22, 29, 31}},
        {0x8, 0x40, panning, {64, 64, 64, 64, 64, 64}},
        {0xC, 0x70, volume, {112, 112, 112, 112, 112, 112}},
        {0xE, 0x84, panning, {64, 64, 64, 64, 64, 64}},
        {0xE, 0xA3, volume, {67, 67, 67, 67, 67, 67}},
        {0xE, 0xB3, volume, {61, 61, 61, 61, 61, 61}},
        {0xE, 0x41, waveforms, {0x01, 0x01, 0x01, 0x01, 0x01, 0x01}},
        {0xE, 0x72, waveforms, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
        {0x10, 0x20, global, {32, 32, 32, 32, 32, 32}},
        {0x11, 0x10, global, {64, 65, 66, 67, 68, 69}},
        {0x11, 0x03, global, {64, 61, 58, 55, 52, 49}},
        {0x19, 0x20, panning, {128, 130, 132, 134, 136, 138}},
        {0x19, 0x03, panning, {128, 125, 122, 119, 116, 113}},
        {0x12, 0x33, volume, {64, 64, 64, 64, 64, 64}},
        {0x22, 0x33, volume, {64, 64, 64, 64, 64, 64}},
        {0xFF, 0xFF, volume, {64, 64, 64, 64, 64, 64}},
    };
    // Slides leave the first tick out: 0x05 with 0x02 ends at 64 - 5 * 2 = 54. Effect 0xC stores
    // 0x70 = 112 as it is, beyond 64, and the global volume likewise climbs past 64. E4 and E7
    // share one byte, E4 in the low digit and E7 in the high one, so 0x72 gives 0x20. 0x12, 0x22
    // and 0xFF change nothing.
    for (const Case& k : cases) {
        ASSERT_TRUE(LoadSong(OneRow(0, k.effect, k.parameter), PlayOnce));
        EXPECT_EQ(Collect(6, k.value), k.values)
            << std::hex << int(k.effect) << " " << int(k.parameter);
    }
}

TEST(Tremolo, LeavesItsLastOffsetInTheVolumeWhenItStops) {
    // Speed 4 from the second tick on puts the sixth tick at position 16, the top of the sine,
    // where depth 8 gives 127 * 8 / 32 = 31.
    XmModule m = OneRow(0, 0x7, 0x48);
    ASSERT_TRUE(LoadSong(m, PlayOnce));
    Collect(6, [](auto& c) { return c.volume; });
    StepTick(); // row 1 has no tremolo
    EXPECT_EQ(Channel(0).volume, 64 + 31);
}

TEST(EnvelopePosition, LMovesTheVolumeEnvelopeOnlyWhenItIsOn) {
    for (bool on : {true, false}) {
        XmModule m = OneRow(0, 0x15, 5);
        // The line falls by 6.4 a tick, so position 5 is level 32 and the next ticks give 25 and
        // 19. With the envelope off, the level stays at the full 64.
        m.instruments[0].volumeEnvelope.points = {{0, 64}, {10, 0}};
        m.instruments[0].volumeEnvelope.type = on ? EnvelopeOn : 0;
        ASSERT_TRUE(LoadSong(m, PlayOnce));
        EXPECT_EQ(Collect(3, [](auto& c) { return c.volumeEnvelope.level; }),
                  on ? (V{32, 25, 19}) : (V{64, 64, 64}));
    }
}

TEST(Vibrato, ItsPitchOffsetIsHalfTheWave) {
    // Unlike tremolo, the wave already moves on the row's first tick, so the second tick shows
    // position 8. Halves round down, not towards zero: -90 * 8 / 64 = -11.25 becomes -12, while
    // the same on the positive side becomes 11.
    ASSERT_TRUE(LoadSong(OneRow(0, 4, 0x88), PlayOnce));
    // Speed 8, depth 8: positions 0, 8, 16, ...; sine 0, 90, 127, 90, 0, -90
    // scaled by 8 / 32 and halved.
    EXPECT_EQ(Collect(6, [](auto& c) { return c.pitchOffset; }), (V{0, 11, 15, 11, 0, -12}));
}

} // namespace
