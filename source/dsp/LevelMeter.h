#pragma once

#include <juce_dsp/juce_dsp.h>

// A smoothed peak level for channels 0 and 1, one ballistics step per block: the level moves 55
// percent of the way up to a higher block peak, and otherwise falls by a factor 0.92. A one-channel
// block gives both sides the same value. The levels are never reset, not by preparation either.
class LevelMeter
{
public:
    void measure (const juce::dsp::AudioBlock<float>& block) noexcept;

    float getLeft() const noexcept   { return left; }
    float getRight() const noexcept  { return right; }

private:
    float left = 0.0f, right = 0.0f;
};
