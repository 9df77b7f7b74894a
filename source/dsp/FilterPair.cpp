/*
 * Two framework IIR filters share one coefficient object, and each design is written into it in
 * place, so both channels follow without allocating.
 */
#include "FilterPair.h"

FilterPair::FilterPair()
{
    juce::dsp::IIR::Coefficients<float>::Ptr shared (
        new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));

    for (auto& filter : filters)
    {
        filter.coefficients = shared;
        filter.reset();
    }
}

// Writing through channel 0's pointer updates the object that both filters share.
void FilterPair::design (const std::array<float, 6>& coefficients)
{
    *filters[0].coefficients = coefficients;
}

void FilterPair::reset() noexcept
{
    for (auto& filter : filters)
        filter.reset();
}

std::array<float, 5> FilterPair::getCoefficients() const noexcept
{
    const auto& c = filters[0].coefficients->coefficients;
    return { c[0], c[1], c[2], c[3], c[4] };
}
