#pragma once

#include <juce_dsp/juce_dsp.h>

#include <limits>

// A gain at one end of the chain. A new target is reached in a straight line of linear gain over
// 20 ms, sample by sample.
class GainStage
{
public:
    // Jumps the gain to its target (no ramp in progress afterwards).
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    void setTargetDecibels (float decibels) noexcept;

    // Every channel of the block.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

private:
    // Starts at 0: after the first preparation the chain fades in from silence.
    juce::dsp::Gain<float> gain;
    // The setting the target was made from; NaN equals none, so the first one always applies.
    float targetDecibels = std::numeric_limits<float>::quiet_NaN();
};
