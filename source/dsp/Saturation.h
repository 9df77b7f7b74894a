#pragma once

#include "ChainSettings.h"

#include <juce_dsp/juce_dsp.h>

// A soft saturation: blends a driven hyperbolic tangent into every channel. The drive is not
// compensated, so more drive also means a louder shaped part.
class Saturation
{
public:
    // Without state: these keep the interface every stage has.
    void prepare (const juce::dsp::ProcessSpec&) noexcept  {}
    void reset() noexcept                                   {}

    void update (const ChainSettings& settings) noexcept;

    // Every channel of the block; leaves it untouched while drive or mix is at its floor.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

private:
    float driveDecibels = 0.0f, mixPercent = 0.0f;
    // The drive as a gain, worked out when the setting moves rather than every block.
    float driveGain = 1.0f;
};
