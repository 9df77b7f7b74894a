#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Peak and RMS of a whole file, over every sample of every channel, for the per-file summary.
class SignalLevels
{
public:
    void add (const juce::AudioBuffer<float>& buffer, int numSamples);

    float getPeak() const noexcept      { return peak; }
    double getRms() const noexcept;

    // "-3.02 dBFS", or "-inf dBFS" for digital silence.
    static juce::String toDecibelText (double gain);

private:
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 count = 0;
};
