#pragma once

#include "SseMaths.h"

#include <array>

// Broadband de-esser over one or two channels, linked: a high-passed copy of each channel is
// rectified, the channels' mean sets one smoothed envelope (attack and release one-poles), and
// above a threshold the envelope turns both channels down by one gain, never below a floor.
// The detector filter (the framework's transposed direct form II arithmetic, both channels in one
// vector) and the envelope run in one loop, so that their chains of dependent steps overlap; the
// filter state is snapped to zero at the end of each chunk, as a framework filter run over that
// chunk does. The gains are then worked out four samples at a time.
class LinkedDeEsser
{
public:
    static constexpr int chunkSize = 256;
    static constexpr float threshold = 0.03f, scale = 35.0f, gainFloor = 0.35f;

    // A framework high-pass design (juce::dsp::IIR::ArrayCoefficients order); keeps the state.
    void setDetector (const std::array<float, 6>& design) noexcept;
    // One-pole coefficients, e.g. exp (-1 / (seconds * sampleRate)).
    void setTimeCoefficients (float attack, float release) noexcept;

    void reset() noexcept;

    // amount: 0 to 100 percent. numChannels is 1 or 2.
    void process (float* const* channels, int numChannels, int numSamples, float amount) noexcept;

    float getEnvelope() const noexcept           { return envelope; }
    // The lowest gain applied in the last processed block, as a reduction in dB (0 or more).
    float getReductionDecibels() const noexcept  { return reduction; }
    // Normalised b0, b1, b2, a1, a2 of the detector's filter.
    std::array<float, 5> getDetectorCoefficients() const noexcept  { return coefficients; }

private:
    friend class DynamicsPass;

    // Turns the envelope's levels into gains in place (padded a multiple of 4); returns the lowest
    // gain so far, lane by lane.
    static __m128 levelsToGains (float* level, int padded, float slope, __m128 lowest) noexcept;
    // The reduction in dB of the lowest gain (lanes of levelsToGains's result).
    static float reductionOf (__m128 lowest) noexcept;

    std::array<float, 5> coefficients { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    // s1 and s2 of the detector filter, for channels 0 and 1.
    float state[2][2] {};
    float envelope = 0.0f, attackCoeff = 0.0f, releaseCoeff = 0.0f;
    float reduction = 0.0f;
};
