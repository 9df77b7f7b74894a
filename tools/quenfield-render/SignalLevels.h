#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Peak and RMS of a whole file, over every finite sample of every channel, for the per-file
// summary. NaN and infinities are counted instead: one of them would otherwise make the RMS of a
// whole recording NaN or infinite.
class SignalLevels
{
public:
    void add (const juce::AudioBuffer<float>& buffer, int numSamples);

    float getPeak() const noexcept      { return peak; }
    double getRms() const noexcept;
    juce::int64 getNonFiniteCount() const noexcept  { return nonFinite; }

    // "-3.02 dBFS", or "-inf dBFS" for digital silence.
    static juce::String toDecibelText (double gain);

    // Sets every NaN and infinity in the first `numSamples` of each channel to 0.
    static void silenceNonFinite (juce::AudioBuffer<float>& buffer, int numSamples);

private:
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 count = 0;
    juce::int64 nonFinite = 0;
};
