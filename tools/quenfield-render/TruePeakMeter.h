#pragma once

#include <array>
#include <vector>

// The true peak of one channel to ITU-R BS.1770-4 (Annex 2): the largest magnitude of the signal
// oversampled four times. The interpolator is a windowed sinc whose middle sits on a sample, so
// that every fourth point is the sample itself and the three between are exact for a band-limited
// signal to within 0.01 dB up to fs/4 (and 0.13 dB at 0.375 fs, the limit of four times).
class TruePeakMeter
{
public:
    TruePeakMeter();

    void add (const float* samples, int numSamples) noexcept;

    // The largest magnitude so far (linear).
    float getPeak() const noexcept;

    static constexpr int tapsPerPhase = 13;

private:
    using Taps = std::array<std::array<float, 4>, tapsPerPhase>;   // [input n - k][phase]
    static const Taps& getTaps();

    std::vector<float> line;   // the last taps - 1 samples, then the block being measured
    float peak = 0.0f, samplePeak = 0.0f;
};
