#pragma once

#include <array>
#include <cstddef>

// Second-order filters in series for one or two channels, both channels in the lanes of one
// vector. The arithmetic is the framework's transposed direct form II filter's, term for term
// (juce::dsp::IIR::Filter), and so is its snap of tiny state values to zero at the end of each
// block: run over a block, each filter gives exactly what the framework's filter gives.
// The state lives in plain arrays; a mono block leaves the second channel's state untouched.
template <int NumFilters>
class StereoBiquadCascade
{
    static_assert (NumFilters >= 1 && NumFilters <= 6);

public:
    StereoBiquadCascade() noexcept;

    // A framework design as it comes from juce::dsp::IIR::ArrayCoefficients: b0, b1, b2, a0, a1,
    // a2. Normalised by a0 the way the framework's coefficient object does it. Keeps the state.
    void setCoefficients (int filter, const std::array<float, 6>& design) noexcept;
    // Already normalised: b0, b1, b2, a1, a2 (the framework's raw coefficient order).
    void setNormalisedCoefficients (int filter, const std::array<float, 5>& coefficients) noexcept;

    void reset() noexcept;

    // Runs every filter over the block in place. numChannels is 1 or 2.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    // Normalised b0, b1, b2, a1, a2 of one filter, shared by both channels.
    std::array<float, 5> getCoefficients (int filter) const noexcept;

    // One channel's state of one filter (tests).
    std::array<float, 2> getState (int filter, int channel) const noexcept;

private:
    bool passesThrough (int filter, int lanes) const noexcept;

    // Each coefficient broadcast to all four lanes, so the loop loads it as it is.
    alignas (16) float coefficients[(size_t) NumFilters][5][4] {};
    // s1 and s2 of each filter; lane 0 is channel 0, lane 1 channel 1.
    alignas (16) float state[(size_t) NumFilters][2][4] {};
};

extern template class StereoBiquadCascade<6>;
