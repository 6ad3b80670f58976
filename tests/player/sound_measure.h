// Measuring rendered sound the way a listener compares players: the level of
// each tick's worth of frames and the pitch of a single sine voice.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

constexpr uint32_t FramesPerTick = 960; // BPM 125 at 48 kHz

// Level in dB below full scale of each stretch of frames (stereo samples
// interleaved), the two sides averaged; Silence for a stretch without sound.
constexpr double Silence = -120.0;

inline std::vector<double> StretchLevels(const std::vector<int16_t>& samples,
                                         uint32_t frames = FramesPerTick) {
    std::vector<double> levels;
    size_t total = samples.size() / 2;
    for (size_t start = 0; start < total; start += frames) {
        size_t end = std::min(total, start + frames);
        double energy = 0;
        for (size_t i = start; i < end; ++i) {
            double v = (double(samples[2 * i]) + samples[2 * i + 1]) / 2;
            energy += v * v;
        }
        energy /= double(end - start);
        levels.push_back(energy > 0 ? 10 * std::log10(energy / (32768.0 * 32768.0)) : Silence);
    }
    return levels;
}

// The level of the frames from firstFrame up to lastFrame, as above.
inline double SpanLevel(const std::vector<int16_t>& samples, size_t firstFrame, size_t lastFrame) {
    lastFrame = std::min(lastFrame, samples.size() / 2);
    if (firstFrame >= lastFrame) return Silence;
    std::vector<int16_t> span(samples.begin() + 2 * firstFrame, samples.begin() + 2 * lastFrame);
    return StretchLevels(span, uint32_t(lastFrame - firstFrame))[0];
}

// Frequency in Hz of each stretch, from the upward zero crossings inside it
// (interpolated between frames); 0 when it holds fewer than two.
inline std::vector<double> StretchPitches(const std::vector<int16_t>& samples,
                                          uint32_t frames = FramesPerTick) {
    size_t total = samples.size() / 2;
    std::vector<double> crossings;
    auto at = [&](size_t i) { return (double(samples[2 * i]) + samples[2 * i + 1]) / 2; };
    for (size_t i = 1; i < total; ++i)
        if (at(i - 1) < 0 && at(i) >= 0)
            crossings.push_back(double(i - 1) - at(i - 1) / (at(i) - at(i - 1)));
    std::vector<double> pitches;
    size_t next = 0;
    for (size_t start = 0; start < total; start += frames) {
        while (next < crossings.size() && crossings[next] < double(start))
            ++next;
        size_t last = next;
        while (last < crossings.size() && crossings[last] < double(start + frames))
            ++last;
        size_t count = last - next;
        pitches.push_back(count >= 2 ? 48000.0 * double(count - 1) /
                                           (crossings[last - 1] - crossings[next])
                                     : 0.0);
    }
    return pitches;
}

// The stretch levels relative to the loudest stretch, silence and anything
// quieter counted as -60 dB: the loudness envelope as a listener compares
// it between players, whose overall gains differ.
inline std::vector<double> RelativeLevels(const std::vector<int16_t>& samples) {
    std::vector<double> levels = StretchLevels(samples);
    double top = Silence;
    for (double l : levels)
        top = std::max(top, l);
    for (double& l : levels)
        l = std::max(l - top, -60.0);
    return levels;
}

// Pearson correlation of two series over their common length.
inline double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    size_t n = std::min(a.size(), b.size());
    if (n < 2) return 0;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= double(n);
    mb /= double(n);
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : (saa == sbb ? 1.0 : 0.0);
}
