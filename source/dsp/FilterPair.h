#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

// A second-order filter for each of two channels, both reading one shared coefficient object.
// The pair starts as a pass-through and every new design overwrites that object in place: the
// filter order never changes, nothing is allocated and the filters keep their state.
class FilterPair
{
public:
    using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

    FilterPair();

    // b0, b1, b2, a0, a1, a2, as the framework's coefficient makers return them.
    void design (const std::array<float, 6>& coefficients);

    void reset() noexcept;

    // Normalised b0, b1, b2, a1, a2 in use.
    std::array<float, 5> getCoefficients() const noexcept;

    juce::dsp::IIR::Filter<float>& operator[] (size_t channel) noexcept  { return filters[channel]; }
    const juce::dsp::IIR::Filter<float>& operator[] (size_t channel) const noexcept  { return filters[channel]; }

private:
    std::array<juce::dsp::IIR::Filter<float>, 2> filters;
};
