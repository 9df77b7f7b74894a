#pragma once

#include "ChainSettings.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// Stereo width on channels 0 and 1. Up to 100 percent it scales the side signal (0: both channels
// carry the mid). Above 100 percent it widens by adding, as side signal, the mid minus the mid
// 12 ms ago (a comb-filtered mid), and turns the result down a little to keep the level.
class StereoWidth
{
public:
    // Sizes and clears the delay line (allocates).
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    void update (const ChainSettings& settings) noexcept;

    // Leaves a block of fewer than two channels untouched. The delay line advances only while
    // widening.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    int getDelayLength() const noexcept  { return delayLength; }

private:
    float widthPercent = 100.0f;

    std::vector<float> delayLine;
    int delayLength = 0;
    int writePosition = 0;
};
