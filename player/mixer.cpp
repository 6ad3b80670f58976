#include "player/mixer.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ALEFEST_MIXER_AVX2 1
#endif

#if ALEFEST_MIXER_AVX2
// Runs among the program's static initialisers, so the processor's features
// are looked up here rather than relied on being known already.
bool MixWithVectorUnits = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#else
bool MixWithVectorUnits = false;
#endif

namespace {

// About 40 Hz: what a voice with no step at all plays at.
constexpr uint32_t MinimumStepFraction = 3579136;
constexpr uint16_t RampFrames = 128;

uint64_t FixedPosition(const MixVoice* v) {
    return uint64_t(v->position) << 32 | v->positionFraction;
}
void SetFixedPosition(MixVoice* v, uint64_t p) {
    v->position = uint32_t(p >> 32);
    v->positionFraction = uint32_t(p);
}

void StopVoice(MixVoice* v) {
    v->sample = nullptr;
    v->position = 0;
    v->positionFraction = 0;
}

void UpdateTargets(MixVoice* v) {
    if (v->fineVolume < 0) {
        v->rightTarget = v->finalVolume * v->finalPanning / 255;
        v->leftTarget = v->finalVolume * (255 - v->finalPanning) / 255;
        v->rightTargetGain = v->rightTarget * 128;
        v->leftTargetGain = v->leftTarget * 128;
    } else {
        v->rightTargetGain = v->fineVolume * v->finalPanning / 255;
        v->leftTargetGain = v->fineVolume * (255 - v->finalPanning) / 255;
        v->rightTarget = v->rightTargetGain >> 7;
        v->leftTarget = v->leftTargetGain >> 7;
    }
}

// The position has reached or passed the boundary the segment was heading for.
void PassBoundary(MixVoice* v) {
    const SampleRecord* s = v->sample;
    uint32_t loopEnd = s->loopStart + s->loopLength;
    if (s->loopType == ForwardLoop && s->loopLength != 0) {
        // The overshoot is nearly always less than one loop length: no division.
        uint32_t over = v->position - loopEnd;
        v->position = s->loopStart + (over < s->loopLength ? over : over % s->loopLength);
        return;
    }
    if (s->loopType == PingPongLoop && s->loopLength != 0) {
        int64_t start = int64_t(s->loopStart) << 32;
        int64_t end = int64_t(loopEnd) << 32;
        int64_t period = 2 * (end - start);
        int64_t p = int64_t(FixedPosition(v));
        // A step longer than the loop would take many reflections; whole round
        // trips (two reflections each) change neither position nor direction, so
        // they are taken out first, leaving at most two.
        int64_t over = v->direction == 0 ? p - end : start - p;
        if (over > period) {
            over -= ((over - 1) / period) * period;
            p = v->direction == 0 ? end + over : start - over;
        }
        for (;;) {
            if (v->direction == 0) {
                p = 2 * end - p;
                v->direction = 1;
                if (p >= start) break;
            } else {
                p = 2 * start - p;
                v->direction = 0;
                if (p <= end) break;
            }
        }
        SetFixedPosition(v, uint64_t(p));
        return;
    }
    StopVoice(v);
}

// The interpolated sample at a fixed-point position, scaled by 64.
inline int64_t Interpolate(const int16_t* data, uint64_t pos) {
    uint32_t index = uint32_t(pos >> 32);
    int32_t s0 = data[index];
    int32_t s1 = data[index + 1];
    uint32_t fr = uint32_t(pos);
    return 64 * int64_t(s0) + ((int64_t(s1 - s0) * int64_t(fr >> 1)) >> 25);
}

// One side's contribution of a value at a gain.
inline uint32_t Contribution(int64_t value, int32_t gain) {
    int64_t p = value * gain;
    return uint32_t(((p >> 6) + (p < 0)) >> 1);
}

// The accumulators wrap like the 32-bit registers they stand for: many loud
// voices overflow them rather than invoke undefined behaviour.
inline void Accumulate(int32_t* out, uint32_t contribution) {
    *out = int32_t(uint32_t(*out) + contribution);
}

#if ALEFEST_MIXER_AVX2
// Four frames at a time of the two-sided loop below, with the same integer
// arithmetic: every intermediate that the scalar code holds in 64 bits either
// is a full 64-bit lane here or is known to fit in 32 bits (the interpolated
// value is within 64 x the sample range, 2^21; a gain is within 2^15, so the
// gain product shifted by 6 is within 2^30), and the low 32 bits of a logical
// shift equal those of the arithmetic one. Returns the frames it did (a
// multiple of 4); the caller does the rest.
__attribute__((target("avx2"))) uint32_t MixTwoSidesAvx2(const int16_t* data, uint64_t& pos,
                                                         uint64_t step, int32_t& leftGain,
                                                         int32_t& rightGain, int32_t leftStep,
                                                         int32_t rightStep, int32_t* out,
                                                         uint32_t frames) {
    uint32_t blocks = frames / 4;
    if (blocks == 0) return 0;
    __m256i p = _mm256_setr_epi64x(int64_t(pos), int64_t(pos + step), int64_t(pos + 2 * step),
                                   int64_t(pos + 3 * step));
    const __m256i p4 = _mm256_set1_epi64x(int64_t(4 * step));
    __m256i gl = _mm256_setr_epi64x(leftGain, leftGain + leftStep, leftGain + 2 * leftStep,
                                    leftGain + 3 * leftStep);
    // The right gains are kept times 2^16 (they stay within 2^15, so that
    // still fits a signed 32-bit multiplier) and multiply the value times
    // 2^10: the product is the right one times 2^26, which puts the bits the
    // accumulator needs (from bit 6 up) in the high half of the lane, where
    // the interleaved order wants the right side.
    __m256i gr =
        _mm256_slli_epi64(_mm256_setr_epi64x(rightGain, rightGain + rightStep,
                                             rightGain + 2 * rightStep, rightGain + 3 * rightStep),
                          16);
    const __m256i gl4 = _mm256_set1_epi64x(4 * int64_t(leftStep));
    const __m256i gr4 = _mm256_set1_epi64x(4 * int64_t(rightStep) * 65536);
    // The sample indices come from a scalar copy of the positions: moving them
    // out of a vector register would cost more than the additions.
    uint64_t q = pos;
    // Multiplied pairwise with the two samples of a load and summed, these
    // give the difference s1 - s0 and 64 x s0 in the low half of a lane.
    const __m256i difference = _mm256_set1_epi64x(0x0001FFFF);
    const __m256i first = _mm256_set1_epi64x(64);
    for (uint32_t b = 0; b < blocks; b++) {
        // Each 32-bit load holds a sample and the next one, low half first.
        int32_t w0, w1, w2, w3;
        std::memcpy(&w0, data + uint32_t(q >> 32), 4);
        std::memcpy(&w1, data + uint32_t((q + step) >> 32), 4);
        std::memcpy(&w2, data + uint32_t((q + 2 * step) >> 32), 4);
        std::memcpy(&w3, data + uint32_t((q + 3 * step) >> 32), 4);
        q += 4 * step;
        // One load to the low half of each 64-bit lane; only the low halves
        // of the lanes below carry meaning.
        __m256i pairs = _mm256_setr_epi64x(w0, w1, w2, w3);
        __m256i d = _mm256_madd_epi16(pairs, difference);
        __m256i f = _mm256_srli_epi32(p, 1);
        __m256i slope = _mm256_srli_epi64(_mm256_mul_epi32(d, f), 25);
        __m256i v = _mm256_add_epi32(_mm256_madd_epi16(pairs, first), slope);
        __m256i pl = _mm256_mul_epi32(v, gl);
        __m256i pr = _mm256_mul_epi32(_mm256_slli_epi32(v, 10), gr);
        // Left in the low and right in the high half of each 64-bit lane is
        // exactly the interleaved order of the accumulators: the products shifted
        // by 6, plus 1 where a product is negative, then halved. The shifted
        // product fits in 32 bits, so its sign bit is the product's sign.
        __m256i shifted = _mm256_blend_epi32(_mm256_srli_epi64(pl, 6), pr, 0xAA);
        __m256i negative = _mm256_srli_epi32(shifted, 31);
        __m256i lr = _mm256_srai_epi32(_mm256_add_epi32(shifted, negative), 1);
        __m256i* o = reinterpret_cast<__m256i*>(out + 8 * b);
        _mm256_storeu_si256(o, _mm256_add_epi32(_mm256_loadu_si256(o), lr));
        p = _mm256_add_epi64(p, p4);
        gl = _mm256_add_epi64(gl, gl4);
        gr = _mm256_add_epi64(gr, gr4);
    }
    uint32_t done = 4 * blocks;
    pos += step * done;
    leftGain += int32_t(uint32_t(leftStep) * done);
    rightGain += int32_t(uint32_t(rightStep) * done);
    return done;
}
#endif

// Adds frames frames of one voice with constant ramp steps into out.
void MixSegment(MixVoice* v, int32_t* out, uint32_t frames) {
    const int16_t* data = SampleData(v->sample);
    uint64_t pos = FixedPosition(v);
    uint64_t step = uint64_t(v->stepInteger) << 32 | v->stepFraction;
    if (v->direction != 0) step = 0 - step; // moving backward subtracts the step
    int32_t leftGain = v->leftGain, rightGain = v->rightGain;
    const int32_t leftStep = v->leftRampStep, rightStep = v->rightRampStep;

    // A side whose gain is 0 and stays 0 adds exactly 0, so it is left out: a
    // voice left behind by a new note, or panned hard to one side, costs
    // nothing for its silent sides. The position still moves on.
    bool left = leftGain != 0 || leftStep != 0;
    bool right = rightGain != 0 || rightStep != 0;
    if (left && right) {
        uint32_t i = 0;
#if ALEFEST_MIXER_AVX2
        // The vector loop needs gains that stay within 16 bits over the segment,
        // as they always do; anything else takes the plain loop.
        int64_t leftEnd = int64_t(leftGain) + int64_t(leftStep) * frames;
        int64_t rightEnd = int64_t(rightGain) + int64_t(rightStep) * frames;
        auto small = [](int64_t g) { return g > -32768 && g < 32768; };
        if (MixWithVectorUnits && small(leftGain) && small(rightGain) && small(leftEnd) &&
            small(rightEnd))
            i = MixTwoSidesAvx2(data, pos, step, leftGain, rightGain, leftStep, rightStep, out,
                                frames);
#endif
        for (; i < frames; i++) {
            int64_t value = Interpolate(data, pos);
            Accumulate(&out[2 * i], Contribution(value, leftGain));
            Accumulate(&out[2 * i + 1], Contribution(value, rightGain));
            leftGain += leftStep;
            rightGain += rightStep;
            pos += step;
        }
    } else if (left || right) {
        int32_t gain = left ? leftGain : rightGain;
        const int32_t gainStep = left ? leftStep : rightStep;
        int32_t* side = out + (left ? 0 : 1);
        for (uint32_t i = 0; i < frames; i++) {
            Accumulate(&side[2 * i], Contribution(Interpolate(data, pos), gain));
            gain += gainStep;
            pos += step;
        }
        if (left) {
            leftGain = gain;
        } else {
            rightGain = gain;
        }
    } else {
        pos += step * frames;
    }
    v->leftGain = leftGain;
    v->rightGain = rightGain;
    SetFixedPosition(v, pos);
}

void MixOneVoice(MixVoice* v, int32_t* out, uint32_t frames) {
    while (frames > 0 && v->sample) {
        const SampleRecord* s = v->sample;
        uint64_t pos = FixedPosition(v);
        uint64_t loopEnd = uint64_t(s->loopStart + s->loopLength) << 32;
        int64_t distance;
        if (v->direction == 0 && pos < loopEnd) {
            distance = int64_t(loopEnd - pos);
        } else if (v->direction == 0) {
            distance = int64_t(uint64_t(s->length) << 32) - int64_t(pos);
        } else {
            distance = int64_t(pos) - int64_t(uint64_t(s->loopStart) << 32);
        }
        if (distance < 0) return; // stuck outside its sample: silent, state kept

        if (v->stepInteger == 0 && v->stepFraction == 0) v->stepFraction = MinimumStepFraction;
        uint64_t step = uint64_t(v->stepInteger) << 32 | v->stepFraction;
        // Frames until the boundary, k = ceil(distance / step). When the run
        // ends first (distance > frames x step, which cannot overflow: the step
        // stays below 2^50) any k above frames acts the same, and the division
        // is saved.
        uint64_t k = uint64_t(distance) > uint64_t(frames) * step
                         ? uint64_t(frames) + 1
                         : (uint64_t(distance) + step - 1) / step;
        if (k != 0) {
            uint32_t m = k < frames ? uint32_t(k) : frames;

            // Both target gains are below 65536, so the key tells them apart.
            uint32_t key = uint32_t(v->leftTargetGain) * 65536u + uint32_t(v->rightTargetGain);
            if (v->rampCounter == 0 || v->rampKey != key) {
                v->rampKey = key;
                int32_t rightStep = (v->rightTargetGain - v->rightGain) >> 7;
                int32_t leftStep = (v->leftTargetGain - v->leftGain) >> 7;
                v->rightRampStep = rightStep;
                v->leftRampStep = leftStep;
                // Tested from the values, not the fields just stored: read
                // back as one wide word they would stall the store buffer.
                v->rampCounter = (rightStep | leftStep) != 0 ? RampFrames : 0;
                // A fine volume's target gains are not multiples of 128, so
                // the rounded steps fall short of them (or are 0 for a small
                // change): such a ramp still runs, and ends on the target.
                if (v->fineVolume >= 0 &&
                    (v->rightGain != v->rightTargetGain || v->leftGain != v->leftTargetGain))
                    v->rampCounter = RampFrames;
            }
            bool ramping = v->rampCounter != 0;
            if (ramping && v->rampCounter < m) m = v->rampCounter;

            MixSegment(v, out, m);
            out += 2 * m;
            frames -= m;
            if (ramping) {
                v->rampCounter = uint16_t(v->rampCounter - m);
                if (v->rampCounter == 0) {
                    v->rightRampStep = 0;
                    v->leftRampStep = 0;
                    if (v->fineVolume >= 0) {
                        v->rightGain = v->rightTargetGain;
                        v->leftGain = v->leftTargetGain;
                    }
                }
            }
            if (m < k) continue; // the ramp or the run ended before the boundary
        }
        PassBoundary(v);
    }
}

// One accumulator to an output sample; returns its magnitude for the levels.
inline uint32_t ConvertSample(int32_t a, uint32_t outputVolume, int16_t* out) {
    uint32_t u = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
    // Rounded to the nearest: floor(u / 16320), plus 1 when the remainder is
    // at least half of 16320. u is at most 2^31, so the sum cannot wrap.
    uint32_t v = (u + 8160) / 16320;
    if (v >= 32768) v = 32767;
    v = uint32_t(uint64_t(v) * outputVolume >> 15);
    *out = int16_t(a < 0 ? -int32_t(v) : int32_t(v));
    return v;
}

#if ALEFEST_MIXER_AVX2
// The conversion eight accumulators at a time. (u + 8160) / 16320 is done as
// ((u + 8160) >> 6) / 255, the division by 255 as the multiply-high that is
// exact for every 32-bit value; the volume product fits in 32 bits because
// the caller keeps the volume at most 32768.
__attribute__((target("avx2"))) uint32_t
ConvertBlockAvx2(const int32_t* accumulators, int16_t* outputBlock, uint32_t outputVolume) {
    const __m256i half = _mm256_set1_epi32(8160);
    const __m256i magic = _mm256_set1_epi32(int32_t(0x80808081u));
    const __m256i limit = _mm256_set1_epi32(32767);
    const __m256i volume = _mm256_set1_epi32(int32_t(outputVolume));
    __m256i sums = _mm256_setzero_si256();
    for (uint32_t i = 0; i < BlockFrames * 2; i += 16) {
        __m256i q[2];
        for (int h = 0; h < 2; h++) {
            __m256i a =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(accumulators + i + 8 * h));
            __m256i y = _mm256_srli_epi32(_mm256_add_epi32(_mm256_abs_epi32(a), half), 6);
            __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(y, magic), 39);
            __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(y, 32), magic), 39);
            __m256i v = _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
            v = _mm256_min_epu32(v, limit);
            v = _mm256_srli_epi32(_mm256_mullo_epi32(v, volume), 15);
            sums = _mm256_add_epi32(sums, v);
            q[h] = _mm256_sign_epi32(v, a);
        }
        // packs works within 128-bit halves; the permute puts the samples back
        // in order.
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(q[0], q[1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(outputBlock + i), packed);
    }
    alignas(32) uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
    uint32_t leftSum = lanes[0] + lanes[2] + lanes[4] + lanes[6];
    uint32_t rightSum = lanes[1] + lanes[3] + lanes[5] + lanes[7];
    return (leftSum >> 10) << 16 | (rightSum >> 10);
}
#endif

} // namespace

MixVoice* StartVoice(MixVoice* voiceTable, MixVoice* voice, const SampleRecord* sample) {
    if (voice->sample) {
        MixVoice* other = voiceTable + ((voice - voiceTable) ^ 1);
        // Everything from the final volume to the left ramp step moves along; the
        // old voice keeps running with its targets at 0 and so fades out.
        std::memcpy(other, voice, offsetof(MixVoice, sample));
        voice->finalVolume = 0;
        voice->rightTarget = 0;
        voice->leftTarget = 0;
        if (voice->fineVolume >= 0) voice->fineVolume = 0;
        voice->rightTargetGain = 0;
        voice->leftTargetGain = 0;
        voice = other;
    }
    voice->sample = sample;
    voice->positionFraction = 0;
    voice->rightGain = 0;
    voice->leftGain = 0;
    voice->rampCounter = 0;
    voice->direction = 0;
    voice->position = uint32_t(voice->startOffset);
    voice->startOffset = 0;
    return voice;
}

void SetVoiceVolume(MixVoice* voice, int32_t finalVolume) {
    voice->finalVolume = finalVolume;
    voice->fineVolume = -1;
    UpdateTargets(voice);
}

void SetVoiceFineVolume(MixVoice* voice, int32_t fineVolume) {
    voice->fineVolume = fineVolume;
    voice->finalVolume = fineVolume >> 7;
    UpdateTargets(voice);
}

void SetVoicePanning(MixVoice* voice, int32_t finalPanning) {
    voice->finalPanning = finalPanning;
    UpdateTargets(voice);
}

void SetVoiceFrequency(MixVoice* voice, uint32_t frequency) {
    uint32_t whole = frequency / MixRate;
    voice->stepInteger = whole;
    voice->stepFraction = uint32_t(((uint64_t(frequency % MixRate) << 32) + whole) / MixRate);
}

void MixVoices(MixVoice* voices, uint32_t voiceCount, int32_t* frames, uint32_t frameCount) {
    for (uint32_t i = 0; i < voiceCount; i++)
        if (voices[i].sample) MixOneVoice(&voices[i], frames, frameCount);
}

uint32_t ConvertBlock(const int32_t* accumulators, int16_t* outputBlock, uint32_t outputVolume) {
#if ALEFEST_MIXER_AVX2
    if (MixWithVectorUnits && outputVolume <= 32768)
        return ConvertBlockAvx2(accumulators, outputBlock, outputVolume);
#endif
    uint32_t leftSum = 0, rightSum = 0;
    for (uint32_t i = 0; i < BlockFrames * 2; i += 2) {
        uint32_t left = ConvertSample(accumulators[i], outputVolume, &outputBlock[i]);
        uint32_t right = ConvertSample(accumulators[i + 1], outputVolume, &outputBlock[i + 1]);
        leftSum += left;
        rightSum += right;
    }
    return (leftSum >> 10) << 16 | (rightSum >> 10);
}
