// The demo's way of playing and the tracker's way, feature by feature: for
// each place where they differ a small module that isolates it (see
// feature_modules.h), played both ways. The demo's way is the one the demo's
// own music is played with, so its side of every case is what the player did
// before the tracker's way existed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "feature_modules.h"
#include "player/quirks.h"
#include "playing_song.h"
#include "reference_players.h"
#include "sound_measure.h"

namespace {

constexpr uint32_t DemoWay = 0;
constexpr uint32_t TrackerWay = TrackerFaithful;
constexpr uint32_t FramesPerRow = 6 * FramesPerTick;

const char* WayName(uint32_t way) {
    return way == DemoWay ? "the demo's way" : "the tracker's way";
}

// The whole module played to its end.
std::vector<int16_t> Render(const XmModule& m, uint32_t way) {
    std::vector<int16_t> samples;
    if (!LoadSong(m, way | PlayToSongEnd)) return samples;
    int16_t block[2048];
    for (int i = 0; i < 20000 && RenderNextBlock(block); ++i)
        samples.insert(samples.end(), block, block + 2 * RenderedFrames());
    return samples;
}

// The level of rows first..last (inclusive), leaving out each end's first
// tick, where the gains ramp.
double RowsLevel(const std::vector<int16_t>& s, int first, int last) {
    return SpanLevel(s, size_t(first) * FramesPerRow + FramesPerTick,
                     size_t(last + 1) * FramesPerRow);
}

TEST(TwoWays, TheDemoSwitchesEverythingOnAndTheTrackerNothing) {
    ASSERT_TRUE(LoadSong(SineModule(4)));
    EXPECT_EQ(DefaultPlayer.song.quirks, DemoQuirks);
    ASSERT_TRUE(LoadSong(SineModule(4), TrackerFaithful));
    EXPECT_EQ(DefaultPlayer.song.quirks, TrackerQuirks);
    // Each switch is a bit of its own.
    for (uint32_t bit = 1; bit <= DemoQuirks; bit <<= 1)
        EXPECT_NE(DemoQuirks & bit, 0u) << bit;
    EXPECT_EQ(DemoQuirks & (DemoQuirks + 1), 0u);
}

// Volumes 1, 2, 4 and 8 of 64 against volume 64: the tracker's way follows
// 20 log10(v / 64) (-36.1, -30.1, -24.1, -18.1 dB); the demo's way makes
// volume 1 silent and volume 2 at least 3 dB too quiet.
TEST(TwoWays, LowVolumes) {
    const int volumes[] = {1, 2, 4, 8, 16, 32};
    for (uint32_t way : {DemoWay, TrackerWay}) {
        std::vector<int16_t> s = Render(LowVolumesModule(), way);
        ASSERT_EQ(s.size(), 2u * 28 * FramesPerRow) << WayName(way);
        double full = RowsLevel(s, 24, 27);
        EXPECT_GT(full, -25.0) << WayName(way);
        for (int i = 0; i < 6; ++i) {
            double level = RowsLevel(s, 4 * i, 4 * i + 3) - full;
            double expected = 20 * std::log10(volumes[i] / 64.0);
            if (way == TrackerWay) {
                EXPECT_NEAR(level, expected, 0.3) << "volume " << volumes[i];
            } else if (volumes[i] == 1) {
                EXPECT_EQ(RowsLevel(s, 0, 3), Silence);
            } else if (volumes[i] == 2) {
                EXPECT_LT(level, expected - 3.0);
            }
        }
    }
}

// K03 on the note's own row: the tracker releases the key on tick 3, so the
// note sounds for three ticks; the demo releases it at once and it is never
// heard.
TEST(TwoWays, KeyOffAtItsTick) {
    for (uint32_t way : {DemoWay, TrackerWay}) {
        std::vector<double> ticks = StretchLevels(Render(KeyOffTickModule(), way));
        ASSERT_GE(ticks.size(), 8u);
        for (int t = 0; t < 3; ++t) {
            if (way == TrackerWay) {
                EXPECT_GT(ticks[t], -25.0) << "tick " << t;
            } else {
                EXPECT_EQ(ticks[t], Silence) << "tick " << t;
            }
        }
        for (size_t t = 4; t < ticks.size(); ++t)
            EXPECT_EQ(ticks[t], Silence) << WayName(way) << " tick " << t;
    }
}

// Without a volume envelope a key-off silences the note. The tracker does it
// by the volume, before the cell's volume column and instrument act, so a
// key-off with a volume plays on at that volume and one with an instrument
// number at the sample's; a later volume (C30 on row 8) brings it back too.
// The demo keeps the note silent until an instrument number comes alone.
TEST(TwoWays, KeyOffWithoutVolumeEnvelope) {
    for (uint32_t way : {DemoWay, TrackerWay}) {
        std::vector<int16_t> s = Render(KeyOffWithVolumeModule(), way);
        double full = RowsLevel(s, 0, 3);
        EXPECT_GT(full, -25.0);
        if (way == TrackerWay) {
            EXPECT_NEAR(RowsLevel(s, 4, 7) - full, 20 * std::log10(32 / 64.0), 0.2);
            EXPECT_NEAR(RowsLevel(s, 8, 11) - full, 0.0, 0.2);
        } else {
            EXPECT_EQ(RowsLevel(s, 4, 11), Silence);
        }

        s = Render(KeyOffThenVolumeModule(), way);
        full = RowsLevel(s, 0, 3);
        EXPECT_EQ(RowsLevel(s, 5, 7), Silence) << WayName(way);
        if (way == TrackerWay) {
            EXPECT_NEAR(RowsLevel(s, 8, 11) - full, 20 * std::log10(48 / 64.0), 0.2);
        } else {
            EXPECT_EQ(RowsLevel(s, 8, 11), Silence);
        }
        EXPECT_NEAR(RowsLevel(s, 12, 15) - full, 0.0, 0.2) << WayName(way);
    }
}

// A volume envelope of one point at level 32: the tracker plays the note at
// half volume and goes on after the key-off (fadeout 0); the demo turns the
// envelope off, so the note is at full volume and the key-off cuts it.
TEST(TwoWays, OnePointEnvelope) {
    std::vector<int16_t> demo = Render(OnePointEnvelopeModule(), DemoWay);
    std::vector<int16_t> tracker = Render(OnePointEnvelopeModule(), TrackerWay);
    double full = RowsLevel(demo, 0, 7);
    EXPECT_GT(full, -25.0);
    EXPECT_EQ(RowsLevel(demo, 9, 15), Silence);
    EXPECT_NEAR(RowsLevel(tracker, 0, 7) - full, 20 * std::log10(32 / 64.0), 0.2);
    EXPECT_NEAR(RowsLevel(tracker, 9, 15) - full, 20 * std::log10(32 / 64.0), 0.2);
}

// Vibrato 484 (speed 8, depth 4), the pitch offset of each tick of the first
// two rows. The tracker's swing is (255 x 4) >> 5 = 31 of the 64 units of a
// semitone (48 cents), down first (a negative offset on the linear table),
// none on the tick that starts the note, and on the first tick of the next
// row the wave where it stands, moving on only after. The demo's is 7 units,
// up first, stepped on every tick.
TEST(TwoWays, VibratoDepthDirectionAndFirstTicks) {
    ASSERT_TRUE(LoadSong(VibratoModule(), DemoWay));
    EXPECT_EQ(Collect(12, [](auto& c) { return c.pitchOffset; }),
              (V{0, 5, 7, 5, 0, -6, -8, -6, 0, 5, 7, 5}));
    ASSERT_TRUE(LoadSong(VibratoModule(), TrackerWay));
    EXPECT_EQ(Collect(12, [](auto& c) { return c.pitchOffset; }),
              (V{0, 0, -22, -31, -22, 0, 23, 23, 32, 23, 0, -22}));
}

// The tracker's vibrato on each waveform (E4x on the note's row, 484 on the
// next, which bends by the wave at position 0 on its first tick and then
// steps by 8): the same +-255 wave as the sine, a falling ramp or a square.
TEST(TwoWays, TheTrackersVibratoOnEveryWaveform) {
    struct Case {
        uint8_t waveform;
        V offsets; // the second row's six ticks
    } cases[] = {
        {0, {0, 0, -22, -31, -22, 0}},
        {1, {-31, -31, -23, -15, -7, 1}},
        {2, {-31, -31, -31, -31, -31, 32}},
        {3, {-31, -31, -31, -31, -31, 32}},
    };
    for (const Case& k : cases) {
        XmModule m = SineModule(4);
        XmCellAt(m, 0, 0, 0) = {49, 1, 0, EffectExtended, uint8_t(0x40 | k.waveform)};
        XmCellAt(m, 0, 1, 0) = {0, 0, 0, EffectVibrato, 0x84};
        ASSERT_TRUE(LoadSong(m, TrackerWay));
        EXPECT_EQ(Collect(6, [](auto& c) { return c.pitchOffset; }), (V{0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(Collect(6, [](auto& c) { return c.pitchOffset; }), k.offsets)
            << "waveform " << int(k.waveform);
    }
}

// Arpeggio 037 over one row at speeds 6, 5 and 4: the demo goes 0, +3, +7 by
// tick; the tracker counts the ticks left in the row.
TEST(TwoWays, ArpeggioOrder) {
    struct Case {
        uint16_t speed;
        uint32_t way;
        V offsets;
    } cases[] = {
        {6, DemoWay, {0, 192, 448, 0, 192, 448}}, {6, TrackerWay, {0, 448, 192, 0, 448, 192}},
        {5, DemoWay, {0, 192, 448, 0, 192}},      {5, TrackerWay, {0, 192, 0, 448, 192}},
        {4, DemoWay, {0, 192, 448, 0}},           {4, TrackerWay, {0, 0, 448, 192}},
    };
    for (const Case& k : cases) {
        XmModule m = ArpeggioModule();
        m.tempo = k.speed;
        ASSERT_TRUE(LoadSong(m, k.way));
        EXPECT_EQ(Collect(k.speed, [](auto& c) { return c.pitchOffset; }), k.offsets)
            << "speed " << k.speed << ", " << WayName(k.way);
    }
}

// E5F with a note on row 0, the same note alone on row 8 (n = 48: period
// 4608 without finetune). The tracker's E5F is a finetune of +112 (0.875
// semitone) for its own note only; the demo's writes 15 into the sample,
// too late for the note on its row, for every later note.
TEST(TwoWays, FinetuneCommand) {
    for (uint32_t way : {DemoWay, TrackerWay}) {
        ASSERT_TRUE(LoadSong(FinetuneCommandModule(), way));
        StepTick();
        int32_t first = Channel(0).period;
        for (int i = 1; i < 8 * 6 + 1; ++i)
            StepTick();
        int32_t later = Channel(0).period;
        int8_t sampleFinetune = DefaultPlayer.song.instruments[0].samples[0]->finetune;
        if (way == TrackerWay) {
            EXPECT_EQ(first, 4608 - 112 / 2);
            EXPECT_EQ(later, 4608);
            EXPECT_EQ(sampleFinetune, 0);
        } else {
            EXPECT_EQ(first, 4608);
            EXPECT_EQ(later, 4608 - 15 / 2);
            EXPECT_EQ(sampleFinetune, 15);
        }
    }
}

// The volume column's 62 from volume 64, tick by tick over row 1: the
// tracker slides on the later ticks only.
TEST(TwoWays, VolumeColumnSlide) {
    for (uint32_t way : {DemoWay, TrackerWay}) {
        ASSERT_TRUE(LoadSong(VolumeColumnSlideModule(), way));
        for (int i = 0; i < 6; ++i)
            StepTick();
        V expected = way == TrackerWay ? V{64, 62, 60, 58, 56, 54} : V{62, 60, 58, 56, 54, 52};
        EXPECT_EQ(Collect(6, [](auto& c) { return c.volume; }), expected) << WayName(way);
    }
}

// A note with an offset far beyond the end of its sample: the tracker stops
// the sound; the demo does not start the note and rewinds the one playing.
TEST(TwoWays, SampleOffsetPastTheEnd) {
    for (uint32_t way : {DemoWay, TrackerWay}) {
        std::vector<int16_t> s = Render(OffsetPastEndModule(), way);
        EXPECT_GT(RowsLevel(s, 0, 1), -25.0);
        double after = RowsLevel(s, 2, 3);
        if (way == TrackerWay) {
            EXPECT_EQ(after, Silence);
        } else {
            EXPECT_GT(after, -25.0);
        }
    }
}

// Tremor T21, the final volume of each tick over two rows: three ticks on,
// two off. The tracker does not step on a row's first tick, which keeps the
// state the last step left, so every row is one whole cycle.
TEST(TwoWays, Tremor) {
    for (uint32_t way : {DemoWay, TrackerWay}) {
        ASSERT_TRUE(LoadSong(TremorModule(), way));
        V expected = way == TrackerWay ? V{127, 127, 127, 127, 0, 0, 0, 127, 127, 127, 0, 0}
                                       : V{127, 127, 127, 0, 0, 127, 127, 127, 0, 0, 127, 127};
        EXPECT_EQ(Collect(12, [](auto& c) { return c.voice->finalVolume; }), expected)
            << WayName(way);
    }
}

// H02 on the second channel fades the first: the tracker's channel hears
// every tick's step; the demo's only at its row ticks, a row late. Then G
// and H keep the tracker's global volume within 0..64.
TEST(TwoWays, GlobalVolumeSlide) {
    for (uint32_t way : {DemoWay, TrackerWay}) {
        ASSERT_TRUE(LoadSong(GlobalVolumeSlideModule(), way));
        for (int i = 0; i < 6; ++i)
            StepTick();
        V volumes = Collect(12, [](auto& c) { return c.voice->finalVolume; });
        if (way == TrackerWay) {
            // 64 - 2 per later tick: 62, 60, ... 44 on row 2's last tick.
            EXPECT_EQ(volumes, (V{127, 123, 119, 115, 111, 107, 107, 103, 99, 95, 91, 87}));
        } else {
            EXPECT_EQ(volumes, (V{127, 127, 127, 127, 127, 127, 107, 107, 107, 107, 107, 107}));
        }
    }
    XmModule m = SineModule(4);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0, 0x10, 0x80};
    XmCellAt(m, 0, 1, 0) = {0, 0, 0, 0x11, 0x0F};
    XmCellAt(m, 0, 2, 0) = {0, 0, 0, 0x11, 0x0F};
    for (uint32_t way : {DemoWay, TrackerWay}) {
        ASSERT_TRUE(LoadSong(m, way));
        StepTick();
        EXPECT_EQ(DefaultPlayer.song.GlobalVolume, way == TrackerWay ? 64 : 128);
        for (int i = 1; i < 18; ++i)
            StepTick();
        EXPECT_EQ(DefaultPlayer.song.GlobalVolume, way == TrackerWay ? 0 : 128 - 10 * 15)
            << WayName(way);
    }
}

// F00: the tracker ignores it, the demo plays every tick as a row.
TEST(TwoWays, SpeedZero) {
    EXPECT_EQ(Render(SpeedZeroModule(), TrackerWay).size(), 2u * 16 * FramesPerRow);
    EXPECT_EQ(Render(SpeedZeroModule(), DemoWay).size(), 2u * 16 * FramesPerTick);
}

// The same modules against an established player of the format, Debian's
// openmpt123, used as a black box: its rendering of each module, measured
// tick by tick as a listener compares players, is closer to the tracker's
// way than to the demo's. Levels are compared in dB relative to each
// rendering's loudest tick (the players differ in overall gain), silence
// counted as -60 dB; pitches in cents where both have one.
struct Distance {
    double level = 0;   // mean absolute level difference, dB
    double pitch = 0;   // mean absolute pitch difference, cents
    double seconds = 0; // difference in length
};

Distance Compare(const std::vector<int16_t>& ours, const std::vector<int16_t>& theirs) {
    Distance d;
    std::vector<double> a = RelativeLevels(ours), b = RelativeLevels(theirs);
    std::vector<double> pa = StretchPitches(ours), pb = StretchPitches(theirs);
    size_t n = std::min(a.size(), b.size()), pitched = 0;
    for (size_t i = 0; i < n; ++i) {
        d.level += std::abs(a[i] - b[i]) / double(n);
        if (pa[i] > 0 && pb[i] > 0) {
            d.pitch += std::abs(1200 * std::log2(pa[i] / pb[i]));
            ++pitched;
        }
    }
    if (pitched) d.pitch /= double(pitched);
    d.seconds = std::abs(double(ours.size()) - double(theirs.size())) / 96000.0;
    return d;
}

// Renders a module with openmpt123.
std::vector<int16_t> RenderWithOpenMpt(const XmModule& m, const std::string& name) {
    std::string module = ScratchPath(name + ".xm");
    std::vector<uint8_t> bytes = WriteXm(m);
    FILE* f = std::fopen(module.c_str(), "wb");
    if (!f) return {};
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::vector<int16_t> samples = RenderWithReference(OpenMpt, module);
    std::remove(module.c_str());
    return samples;
}

TEST(TwoWays, TheTrackersWayIsCloserToAnEstablishedPlayerOnEveryFeature) {
    if (!ReferenceInstalled(OpenMpt)) GTEST_SKIP() << "openmpt123 is not installed";
    for (const FeatureModule& f : FeatureModules()) {
        std::vector<int16_t> theirs = RenderWithOpenMpt(f.module, f.name);
        ASSERT_FALSE(theirs.empty()) << f.name;
        Distance demo = Compare(Render(f.module, DemoWay), theirs);
        Distance tracker = Compare(Render(f.module, TrackerWay), theirs);
        std::printf(
            "%-22s demo: %5.2f dB %6.1f cents %5.2f s   tracker: %5.2f dB %6.1f cents %5.2f s\n",
            f.name, demo.level, demo.pitch, demo.seconds, tracker.level, tracker.pitch,
            tracker.seconds);
        // openmpt123 renders a tenth of a second past the end.
        EXPECT_LE(tracker.seconds, 0.15) << f.name;
        // Within 1.5 dB a tick on average (the ramps of the two mixers differ
        // around every change) and 5 cents.
        EXPECT_LE(tracker.level, 1.5) << f.name;
        EXPECT_LE(tracker.pitch, 5.0) << f.name;
        // And every module shows its feature: the demo's way is further off
        // in length, level or pitch.
        bool demoFurther = demo.seconds > tracker.seconds + 0.1 ||
                           demo.level > tracker.level + 1.0 || demo.pitch > tracker.pitch + 5.0;
        EXPECT_TRUE(demoFurther) << f.name;
    }
}

} // namespace
