#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "ExactlyEqual.h"

#include <array>
#include <cmath>

// Small rules shared by the stages.
namespace StageHelpers
{
// A setting is re-applied only when it moved by more than this since it was last applied.
inline constexpr float changeThreshold = 0.001f;

inline bool hasMoved (float value, float applied) noexcept
{
    return std::abs (value - applied) > changeThreshold;
}

// The gain law of every decibel setting: 10^(dB / 20), and 0 at -100 dB and below.
inline float decibelsToGain (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels);
}

// The bilinear designs break down at and above half the sample rate, so a corner there is pulled
// just below it.
inline float limitToNyquist (float frequency, double sampleRate) noexcept
{
    constexpr double maxCornerFraction = 0.49;
    return juce::jmin (frequency, (float) (sampleRate * maxCornerFraction));
}

// A framework design (b0, b1, b2, a0, a1, a2, as juce::dsp::IIR::ArrayCoefficients gives it)
// normalised as the framework's coefficient object stores it: b0, b1, b2, a1, a2, each times 1 / a0.
inline std::array<float, 5> normaliseDesign (const std::array<float, 6>& design) noexcept
{
    const float a0Inv = ! exactlyEqual (design[3], 0.0f) ? 1.0f / design[3] : 0.0f;
    return { design[0] * a0Inv, design[1] * a0Inv, design[2] * a0Inv, design[4] * a0Inv, design[5] * a0Inv };
}

// Work done on the stack is done in chunks of this many samples, so that any block length is safe.
inline constexpr int chunkSize = 256;
} // namespace StageHelpers
