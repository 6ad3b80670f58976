#include "player/mixer.h"

#include <cstring>

alignas(16) int32_t MixBuffer[BlockFrames * 2];

namespace {

// About 40 Hz: what a voice with no step at all plays at.
constexpr uint32_t MinimumStepFraction = 3579136;
constexpr uint16_t RampFrames = 128;

uint64_t FixedPosition(const MixVoice* v) { return uint64_t(v->position) << 32 | v->positionFraction; }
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
  v->rightTarget = v->finalVolume * v->finalPanning / 255;
  v->leftTarget = v->finalVolume * (255 - v->finalPanning) / 255;
}

// The position has reached or passed the boundary the segment was heading for.
void PassBoundary(MixVoice* v) {
  const SampleRecord* s = v->sample;
  uint32_t loopEnd = s->loopStart + s->loopLength;
  if (s->loopType == ForwardLoop && s->loopLength != 0) {
    v->position = s->loopStart + (v->position - loopEnd) % s->loopLength;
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

// Adds frames frames of one voice with constant ramp steps into out.
void MixSegment(MixVoice* v, int32_t* out, uint32_t frames) {
  const int16_t* data = SampleData(v->sample);
  uint64_t pos = FixedPosition(v);
  uint64_t step = uint64_t(v->stepInteger) << 32 | v->stepFraction;
  bool backward = v->direction != 0;
  int32_t leftGain = v->leftGain, rightGain = v->rightGain;
  const int32_t leftStep = v->leftRampStep, rightStep = v->rightRampStep;
  for (uint32_t i = 0; i < frames; i++) {
    uint32_t index = uint32_t(pos >> 32);
    int32_t s0 = data[index];
    int32_t s1 = data[index + 1];
    uint32_t fr = uint32_t(pos);
    int64_t value = 64 * int64_t(s0) + ((int64_t(s1 - s0) * int64_t(fr >> 1)) >> 25);
    int64_t left = value * leftGain;
    int64_t right = value * rightGain;
    left = ((left >> 6) + (left < 0)) >> 1;
    right = ((right >> 6) + (right < 0)) >> 1;
    // The accumulators wrap like the 32-bit registers they stand for; many
    // loud voices overflow them rather than invoke undefined behaviour.
    out[2 * i] = int32_t(uint32_t(out[2 * i]) + uint32_t(left));
    out[2 * i + 1] = int32_t(uint32_t(out[2 * i + 1]) + uint32_t(right));
    leftGain += leftStep;
    rightGain += rightStep;
    pos = backward ? pos - step : pos + step;
  }
  v->leftGain = leftGain;
  v->rightGain = rightGain;
  SetFixedPosition(v, pos);
}

void MixVoice1(MixVoice* v, int32_t* out, uint32_t frames) {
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
    if (distance < 0) return;  // stuck outside its sample: silent, state kept

    if (v->stepInteger == 0 && v->stepFraction == 0) v->stepFraction = MinimumStepFraction;
    uint64_t step = uint64_t(v->stepInteger) << 32 | v->stepFraction;
    uint64_t k = (uint64_t(distance) + step - 1) / step;  // frames until the boundary
    if (k != 0) {
      uint32_t m = k < frames ? uint32_t(k) : frames;

      uint32_t key = uint32_t(v->leftTarget) * 65536u + uint32_t(v->rightTarget);
      if (v->rampCounter == 0 || v->rampKey != key) {
        v->rampKey = key;
        v->rightRampStep = (v->rightTarget * 128 - v->rightGain) >> 7;
        v->leftRampStep = (v->leftTarget * 128 - v->leftGain) >> 7;
        v->rampCounter = (v->rightRampStep || v->leftRampStep) ? RampFrames : 0;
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
        }
      }
      if (m < k) continue;  // the ramp or the run ended before the boundary
    }
    PassBoundary(v);
  }
}

}  // namespace

MixVoice* StartVoice(MixVoice* voiceTable, MixVoice* voice, const SampleRecord* sample) {
  if (voice->sample) {
    MixVoice* other = voiceTable + ((voice - voiceTable) ^ 1);
    // Everything from the final volume to the left ramp step moves along; the
    // old voice keeps running with its targets at 0 and so fades out.
    std::memcpy(other, voice, offsetof(MixVoice, sample));
    voice->finalVolume = 0;
    voice->rightTarget = 0;
    voice->leftTarget = 0;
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
    if (voices[i].sample) MixVoice1(&voices[i], frames, frameCount);
}

uint32_t ConvertBlock(const int32_t* accumulators, int16_t* outputBlock, uint32_t outputVolume) {
  uint32_t sums[2] = {0, 0};
  for (uint32_t i = 0; i < BlockFrames * 2; i++) {
    int32_t a = accumulators[i];
    uint32_t u = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
    uint32_t v = u / 16320 + (u % 16320 >= 8160 ? 1 : 0);
    if (v >= 32768) v = 32767;
    v = uint32_t(uint64_t(v) * outputVolume / 32768);
    outputBlock[i] = int16_t(a < 0 ? -int32_t(v) : int32_t(v));
    sums[i & 1] += v;
  }
  return (sums[0] >> 10) << 16 | (sums[1] >> 10);
}
