// The mixer on hand-made voices and samples: block conversion, steps, target
// gains and their ramps, the hand-over between the two voices of a channel,
// loops, ping-pong reflections and sample ends.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "player/mixer.h"

namespace {

// A sample record with its data, laid out as the loader makes it.
struct TestSample {
    std::vector<uint64_t> storage;
    SampleRecord* record;
    TestSample(const std::vector<int16_t>& values, uint32_t loopStart, uint32_t loopLength,
               uint8_t loopType)
        : storage((sizeof(SampleRecord) + 2 * (values.size() + 3) + 7) / 8, 0) {
        record = reinterpret_cast<SampleRecord*>(storage.data());
        record->length = uint32_t(values.size());
        record->loopStart = loopType ? loopStart : 0;
        record->loopLength = loopType ? loopLength : uint32_t(values.size());
        record->loopType = loopType;
        std::memcpy(SampleData(record), values.data(), 2 * values.size());
        uint32_t end = record->loopStart + record->loopLength;
        if (loopType == ForwardLoop)
            SampleData(record)[end] = SampleData(record)[record->loopStart];
        if (loopType == PingPongLoop) SampleData(record)[end] = SampleData(record)[end - 1];
    }
};

std::vector<int16_t> Ramp(int n, int scale) {
    std::vector<int16_t> v;
    for (int i = 0; i < n; i++)
        v.push_back(int16_t(i * scale));
    return v;
}

// A voice at full volume on the left with its gain already settled, so that
// each frame adds 8128 x the interpolated sample value to the left side.
MixVoice SettledVoice(const SampleRecord* s, uint32_t position, uint64_t step) {
    MixVoice v{};
    v.sample = s;
    v.position = position;
    v.stepInteger = uint32_t(step >> 32);
    v.stepFraction = uint32_t(step);
    SetVoicePanning(&v, 0);
    SetVoiceVolume(&v, 127);
    v.leftGain = v.leftTarget * 128;
    v.rightGain = v.rightTarget * 128;
    return v;
}

// Mixes frames frames of one voice and returns the left accumulators.
std::vector<int32_t> MixLeft(MixVoice* v, uint32_t frames) {
    std::vector<int32_t> buffer(2 * frames, 0);
    MixVoices(v, 1, buffer.data(), frames);
    std::vector<int32_t> left;
    for (uint32_t i = 0; i < frames; i++)
        left.push_back(buffer[2 * i]);
    return left;
}

constexpr uint64_t One = uint64_t(1) << 32;

TEST(BlockConversion, RoundsClipsAndScales) {
    struct Case {
        int32_t accumulator;
        uint32_t outputVolume;
        int16_t expected;
    };
    const Case cases[] = {
        {0, 32768, 0},
        {8160, 32768, 1},
        {8159, 32768, 0},
        {-8160, 32768, -1},
        {-8159, 32768, 0},
        {16320 * 100, 32768, 100},
        {534765600, 32768, 32767},
        {-534765600, 32768, -32767},
        {INT32_MAX, 32768, 32767},
        {INT32_MIN, 32768, -32767},
        {16320 * 100, 16423, 50},
        {534765600, 16423, 32767 * 16423 / 32768},
        {534765600, 16423, 16422},
        {16320 * 100, 1, 0},
        {16320 * 32767, 1, 0},
        {16320 * 32767, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> a(BlockFrames * 2, 0);
        a[0] = c.accumulator;
        a[1] = -c.accumulator / 2;
        std::vector<int16_t> out(BlockFrames * 2, 7);
        ConvertBlock(a.data(), out.data(), c.outputVolume);
        EXPECT_EQ(c.expected, out[0]) << c.accumulator << " at " << c.outputVolume;
        EXPECT_EQ(0, out[2]);
    }
}

TEST(BlockConversion, LevelsAreTheMeanOfEachSide) {
    std::vector<int32_t> a(BlockFrames * 2);
    for (uint32_t i = 0; i < BlockFrames; i++) {
        a[2 * i] = (i % 2 ? -1 : 1) * 16320 * 300; // |300| on the left
        a[2 * i + 1] = i < 512 ? 16320 * 1000 : 0; // mean 500 on the right
    }
    std::vector<int16_t> out(BlockFrames * 2);
    EXPECT_EQ(300u << 16 | 500u, ConvertBlock(a.data(), out.data(), 32768));
    EXPECT_EQ(-300, out[2]);
    // The levels are taken after the output volume.
    EXPECT_EQ(150u << 16 | 250u, ConvertBlock(a.data(), out.data(), 16384));
}

TEST(Voice, StepFollowsTheFrequency) {
    struct Case {
        uint32_t frequency;
        uint32_t whole, fraction;
    };
    const Case cases[] = {
        {48000, 1, 0},
        {24000, 0, 0x80000000u},
        {8363, 0, uint32_t((uint64_t(8363) << 32) / 48000)},
        {44092, 0, uint32_t((uint64_t(44092) << 32) / 48000)},
        // The whole part is added before dividing: (1 + 2^32 x 12000) / 48000.
        {60000, 1, uint32_t(((uint64_t(12000) << 32) + 1) / 48000)},
        {40, 0, 3579139},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        MixVoice v{};
        SetVoiceFrequency(&v, c.frequency);
        EXPECT_EQ(c.whole, v.stepInteger) << c.frequency;
        EXPECT_EQ(c.fraction, v.stepFraction) << c.frequency;
    }
}

TEST(Voice, TargetsFollowVolumeAndPanning) {
    struct Case {
        int32_t volume, panning, left, right;
    };
    const Case cases[] = {
        {127, 0, 127, 0}, {127, 255, 0, 127}, {127, 128, 63, 63}, {64, 64, 47, 16}, {0, 128, 0, 0},
    };
    for (const Case& c : cases) {
        MixVoice v{};
        SetVoicePanning(&v, c.panning);
        SetVoiceVolume(&v, c.volume);
        EXPECT_EQ(c.left, v.leftTarget) << c.volume << "/" << c.panning;
        EXPECT_EQ(c.right, v.rightTarget) << c.volume << "/" << c.panning;
        // Setting them the other way round gives the same targets.
        MixVoice w{};
        SetVoiceVolume(&w, c.volume);
        SetVoicePanning(&w, c.panning);
        EXPECT_EQ(v.leftTarget, w.leftTarget);
        EXPECT_EQ(v.rightTarget, w.rightTarget);
    }
}

TEST(Mixer, ANewNoteFadesInOver128Frames) {
    TestSample s(std::vector<int16_t>(1000, 1000), 0, 0, NoLoop);
    MixVoice v{};
    v.stepInteger = 1;
    MixVoice* voice = StartVoice(&v, &v, s.record);
    SetVoicePanning(voice, 0);
    SetVoiceVolume(voice, 127);
    std::vector<int32_t> left = MixLeft(voice, 300);
    // The gain climbs by 16256 / 128 = 127 a frame from 0.
    for (int i = 0; i <= 128; i++)
        EXPECT_EQ(1000 * 127 * i / 2, left[i]) << i;
    for (int i = 128; i < 300; i++)
        EXPECT_EQ(8128 * 1000, left[i]) << i;
    EXPECT_EQ(16256, voice->leftGain);
    EXPECT_EQ(0, voice->rampCounter);
    EXPECT_EQ(300u, voice->position);
}

TEST(Mixer, ATargetChangeDuringARampRestartsItFromTheCurrentGain) {
    TestSample s(std::vector<int16_t>(1000, 1000), 0, 0, NoLoop);
    MixVoice v = SettledVoice(s.record, 0, One);
    v.leftGain = 0;
    MixLeft(&v, 64);
    EXPECT_EQ(64 * 127, v.leftGain);
    EXPECT_EQ(64, v.rampCounter);
    SetVoiceVolume(&v, 0);
    MixLeft(&v, 1);
    // (0 - 8128) >> 7 = -64 a frame, for a new ramp of 128 frames.
    EXPECT_EQ(-64, v.leftRampStep);
    EXPECT_EQ(127, v.rampCounter);
    MixLeft(&v, 127);
    // 8128 - 128 x 64: the downward rounding ends a little below 0.
    EXPECT_EQ(-64, v.leftGain);
    EXPECT_EQ(0, v.leftRampStep);
}

TEST(Mixer, DownwardRoundingSettlesJustBelowTheTarget) {
    TestSample s(std::vector<int16_t>(1000, 1000), 0, 0, NoLoop);
    MixVoice v = SettledVoice(s.record, 0, One);
    v.leftGain = 100; // target 127 x 128 = 16256
    SetVoiceVolume(&v, 0);
    MixLeft(&v, 128);
    // (0 - 100) >> 7 = -1: after 128 frames the gain is -28, and stays there.
    EXPECT_EQ(-28, v.leftGain);
    MixLeft(&v, 256);
    EXPECT_EQ(-28, v.leftGain);
    EXPECT_EQ(0, v.rampCounter);
}

TEST(Mixer, ANoteOverASoundingNoteFadesThePairAcross) {
    TestSample first(std::vector<int16_t>(2000, 2000), 0, 0, NoLoop);
    TestSample second(std::vector<int16_t>(2000, -1000), 0, 0, NoLoop);
    MixVoice pair[2] = {};
    pair[0].stepInteger = 1;
    MixVoice* voice = StartVoice(pair, &pair[0], first.record);
    SetVoicePanning(voice, 0);
    SetVoiceVolume(voice, 127);
    MixLeft(voice, 200);
    voice->startOffset = 10;

    MixVoice* next = StartVoice(pair, voice, second.record);
    ASSERT_EQ(&pair[1], next);
    // The old voice keeps its sample and position, silent targets; the new one
    // took over volume, panning and step and starts at the start offset.
    EXPECT_EQ(first.record, pair[0].sample);
    EXPECT_EQ(0, pair[0].finalVolume);
    EXPECT_EQ(0, pair[0].leftTarget);
    EXPECT_EQ(200u, pair[0].position);
    EXPECT_EQ(127, next->finalVolume);
    EXPECT_EQ(127, next->leftTarget);
    EXPECT_EQ(1u, next->stepInteger);
    EXPECT_EQ(10u, next->position);
    EXPECT_EQ(0, next->startOffset);
    EXPECT_EQ(0, next->leftGain);

    std::vector<int32_t> buffer(2 * 200, 0);
    MixVoices(pair, 2, buffer.data(), 200);
    // Frame 0: the old voice at full gain, the new one at 0.
    EXPECT_EQ(8128 * 2000, buffer[0]);
    // Halfway both are at half gain (64 x 127).
    EXPECT_EQ((2000 - 1000) * 64 * 127 / 2, buffer[2 * 64]);
    // After 128 frames only the new note is heard.
    EXPECT_EQ(-8128 * 1000, buffer[2 * 128]);
    EXPECT_EQ(0, pair[0].leftGain);
    EXPECT_EQ(first.record, pair[0].sample); // still running, silently

    // A third note goes back to the first voice of the pair.
    EXPECT_EQ(&pair[0], StartVoice(pair, next, first.record));
}

TEST(Mixer, AForwardLoopPlaysItsLastSampleThenItsStart) {
    TestSample s(Ramp(200, 10), 100, 50, ForwardLoop);
    MixVoice v = SettledVoice(s.record, 147, One);
    std::vector<int32_t> left = MixLeft(&v, 56);
    std::vector<int32_t> expected;
    for (int p : {147, 148, 149, 100, 101})
        expected.push_back(8128 * 10 * p);
    EXPECT_EQ(expected, std::vector<int32_t>(left.begin(), left.begin() + 5));
    EXPECT_EQ(8128 * 10 * 149, left[52]);
    EXPECT_EQ(8128 * 10 * 100, left[53]);
    EXPECT_EQ(103u, v.position);
}

TEST(Mixer, AForwardLoopKeepsTheFractionAcrossTheWrap) {
    TestSample s(Ramp(200, 10), 100, 50, ForwardLoop);
    MixVoice v = SettledVoice(s.record, 149, One * 3 / 4);
    MixLeft(&v, 2); // 149 -> 149.75 -> 150.5, wrapped to 100.5
    EXPECT_EQ(100u, v.position);
    EXPECT_EQ(0x80000000u, v.positionFraction);
    // Between 149 and the guard (a copy of sample 100) the interpolation runs
    // towards the loop start's value.
    MixVoice w = SettledVoice(s.record, 149, One / 2);
    w.positionFraction = 0x80000000u;
    std::vector<int32_t> left = MixLeft(&w, 1);
    EXPECT_EQ(8128 * (1490 + (1000 - 1490) / 2), left[0]);
}

// Repeated reflection, as slow as it reads, to check the mixer against.
void ReferenceReflect(int64_t& p, uint8_t& direction, int64_t start, int64_t end) {
    for (;;) {
        if (direction == 0) {
            p = 2 * end - p;
            direction = 1;
            if (p >= start) break;
        } else {
            p = 2 * start - p;
            direction = 0;
            if (p <= end) break;
        }
    }
}

TEST(Mixer, PingPongLoopsReflectAtBothEnds) {
    TestSample s(Ramp(20, 10), 10, 5, PingPongLoop);
    MixVoice v = SettledVoice(s.record, 12, One);
    std::vector<int32_t> left = MixLeft(&v, 12);
    // 15 is the guard, a copy of 14.
    std::vector<int32_t> expected;
    for (int p : {12, 13, 14, 14, 14, 13, 12, 11, 10, 11, 12, 13})
        expected.push_back(8128 * 10 * p);
    EXPECT_EQ(expected, left);
    EXPECT_EQ(0, v.direction);
    EXPECT_EQ(14u, v.position);

    // Steps longer than the loop reflect many times within one frame; the
    // result must be that of reflecting one time after another.
    struct Case {
        uint64_t step;
        uint32_t frames;
    };
    const Case cases[] = {{One * 3 + 12345, 40}, {One * 7 / 3, 40},      {One * 10, 9},
                          {One * 23 + 1, 31},    {One * 1000 + 999, 17}, {One * 60000, 5}};
    for (const Case& c : cases) {
        MixVoice m = SettledVoice(s.record, 11, c.step);
        int64_t position = int64_t(11) << 32;
        uint8_t direction = 0;
        const int64_t start = int64_t(10) << 32, end = int64_t(15) << 32;
        for (uint32_t f = 0; f < c.frames; f++) {
            MixLeft(&m, 1);
            position = direction == 0 ? position + int64_t(c.step) : position - int64_t(c.step);
            if (direction == 0 ? position >= end : position <= start)
                ReferenceReflect(position, direction, start, end);
            ASSERT_EQ(uint64_t(position), uint64_t(m.position) << 32 | m.positionFraction)
                << c.step << " frame " << f;
            ASSERT_EQ(direction, m.direction) << c.step << " frame " << f;
            ASSERT_GE(m.position, 10u);
            ASSERT_LE(m.position, 15u);
        }
    }
}

TEST(Mixer, ASampleWithoutLoopPlaysToItsEndAndStops) {
    TestSample s({1000, 2000, 3000, 4000}, 0, 0, NoLoop);
    MixVoice v = SettledVoice(s.record, 2, One / 2);
    std::vector<int32_t> left = MixLeft(&v, 8);
    // 2, 2.5, 3, 3.5 (half way to the zero after the end), then silence.
    EXPECT_EQ(
        (std::vector<int32_t>{8128 * 3000, 8128 * 3500, 8128 * 4000, 8128 * 2000, 0, 0, 0, 0}),
        left);
    EXPECT_EQ(nullptr, v.sample);
    EXPECT_EQ(0u, v.position);
    EXPECT_EQ(0u, v.positionFraction);
}

TEST(Mixer, LoopTypeThreeStopsAtItsLoopEnd) {
    TestSample s(Ramp(20, 10), 4, 4, 3);
    s.record->loopStart = 4;
    s.record->loopLength = 4;
    MixVoice v = SettledVoice(s.record, 6, One);
    std::vector<int32_t> left = MixLeft(&v, 4);
    EXPECT_EQ((std::vector<int32_t>{8128 * 60, 8128 * 70, 0, 0}), left);
    EXPECT_EQ(nullptr, v.sample);
}

TEST(Mixer, TheEmptySampleStopsItsVoiceAtOnce) {
    MixVoice v{};
    v.stepInteger = 1;
    MixVoice* voice = StartVoice(&v, &v, EmptySample);
    SetVoiceVolume(voice, 127);
    std::vector<int32_t> buffer(2 * 64, 0);
    MixVoices(voice, 1, buffer.data(), 64);
    EXPECT_EQ(nullptr, voice->sample);
    EXPECT_EQ(std::vector<int32_t>(2 * 64, 0), buffer);
}

TEST(Mixer, AVoiceWithoutStepCreepsAtFortyHertz) {
    TestSample s(std::vector<int16_t>(100, 100), 0, 0, NoLoop);
    MixVoice v = SettledVoice(s.record, 0, 0);
    MixLeft(&v, 1200);
    EXPECT_EQ(0u, v.stepInteger);
    EXPECT_EQ(3579136u, v.stepFraction);
    uint64_t expected = uint64_t(3579136) * 1200;
    EXPECT_EQ(uint32_t(expected >> 32), v.position);
    EXPECT_EQ(uint32_t(expected), v.positionFraction);
}

TEST(Mixer, AVoiceStartedPastItsSampleStaysSilentAndReadsNothing) {
    TestSample s(std::vector<int16_t>(10, 500), 0, 0, NoLoop);
    MixVoice pair[2] = {SettledVoice(s.record, 0, One), MixVoice{}};
    pair[0].startOffset = 5000;
    MixVoice* voice = StartVoice(pair, &pair[0], s.record);
    voice->leftGain = 16256;
    std::vector<int32_t> left = MixLeft(voice, 100);
    EXPECT_EQ(std::vector<int32_t>(100, 0), left);
    EXPECT_EQ(s.record, voice->sample);
    EXPECT_EQ(5000u, voice->position);
}

TEST(Mixer, RunsAddToWhatTheBufferHolds) {
    TestSample s(std::vector<int16_t>(5000, 300), 0, 0, NoLoop);
    MixVoice v = SettledVoice(s.record, 0, One);
    std::vector<int32_t> buffer(2 * 64, 5);
    MixVoices(&v, 1, buffer.data(), 64);
    EXPECT_EQ(8128 * 300 + 5, buffer[0]);
    EXPECT_EQ(5, buffer[1]); // nothing on the right
}

TEST(Mixer, ManyLoudVoicesWrapTheAccumulatorInsteadOfOverflowing) {
    TestSample s(std::vector<int16_t>(100, 32767), 0, 0, NoLoop);
    std::vector<MixVoice> voices;
    for (int i = 0; i < 12; i++)
        voices.push_back(SettledVoice(s.record, 0, One));
    std::vector<int32_t> buffer(2 * 4, 0);
    MixVoices(voices.data(), uint32_t(voices.size()), buffer.data(), 4);
    EXPECT_EQ(int32_t(uint32_t(int64_t(8128) * 32767 * 12)), buffer[0]);
}

} // namespace

namespace {

// The vector units must give exactly what the plain loop gives: random
// voices (directions, steps, fractions, gains, ramps, one- and two-sided)
// mixed both ways, accumulators and voice states compared.
TEST(Mixer, VectorAndPlainMixingAreBitIdentical) {
    if (!MixWithVectorUnits) GTEST_SKIP() << "this processor has no vector path";
    uint32_t seed = 99;
    auto random = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<int16_t> values;
    // Full-scale jumps among them: the largest differences the interpolation
    // can meet.
    for (int i = 0; i < 5000; i++)
        values.push_back(i % 7 == 0 ? int16_t(i % 2 ? 32767 : -32768)
                                    : int16_t(random(65536) - 32768));
    TestSample forward(values, 100, 3000, ForwardLoop);
    TestSample pingPong(values, 1000, 700, PingPongLoop);
    TestSample once(values, 0, 0, NoLoop);
    const SampleRecord* samples[] = {forward.record, pingPong.record, once.record};
    for (int round = 0; round < 300; round++) {
        MixVoice voices[4];
        for (MixVoice& v : voices) {
            v = MixVoice{};
            v.sample = samples[random(3)];
            v.position = random(v.sample == pingPong.record ? 700 : 4000) +
                         (v.sample == pingPong.record ? 1000 : 0);
            v.positionFraction = random(1u << 31) * 2 + random(2);
            v.direction = v.sample == pingPong.record ? uint8_t(random(2)) : 0;
            SetVoiceFrequency(&v, random(200000));
            SetVoicePanning(&v, int32_t(random(256)));
            SetVoiceVolume(&v, int32_t(random(128)));
            v.leftGain = int32_t(random(16384)) - (random(4) == 0 ? 127 : 0);
            v.rightGain = random(5) == 0 ? 0 : int32_t(random(16384));
            // Now and then gains at the edge of what the vector loop takes,
            // either sign.
            if (random(6) == 0) v.leftGain = int32_t(random(65535)) - 32767;
            if (random(6) == 0) v.rightGain = int32_t(random(65535)) - 32767;
            v.rampCounter = uint16_t(random(129));
        }
        uint32_t frames = 1 + random(1024);
        MixVoice vectorVoices[4], plainVoices[4];
        std::memcpy(vectorVoices, voices, sizeof voices);
        std::memcpy(plainVoices, voices, sizeof voices);
        std::vector<int32_t> vectorOut(2048, 1), plainOut(2048, 1);
        MixVoices(vectorVoices, 4, vectorOut.data(), frames);
        MixWithVectorUnits = false;
        MixVoices(plainVoices, 4, plainOut.data(), frames);
        MixWithVectorUnits = true;
        ASSERT_EQ(plainOut, vectorOut) << "round " << round;
        ASSERT_EQ(0, std::memcmp(plainVoices, vectorVoices, sizeof voices)) << "round " << round;

        std::vector<int16_t> vectorBlock(2048), plainBlock(2048);
        for (int32_t& a : plainOut)
            a = int32_t(random(0xFFFFFFFFu)) ^ int32_t(random(2) << 31);
        uint32_t volume = random(32769);
        uint32_t vectorLevels = ConvertBlock(plainOut.data(), vectorBlock.data(), volume);
        MixWithVectorUnits = false;
        uint32_t plainLevels = ConvertBlock(plainOut.data(), plainBlock.data(), volume);
        MixWithVectorUnits = true;
        ASSERT_EQ(plainBlock, vectorBlock) << "round " << round;
        ASSERT_EQ(plainLevels, vectorLevels) << "round " << round;
    }
}

} // namespace
