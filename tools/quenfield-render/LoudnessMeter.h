#pragma once

#include "TruePeakMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <memory>
#include <vector>

// Loudness of a whole file to ITU-R BS.1770-4 / EBU R128: integrated loudness (gated) and
// loudness range through libebur128, and true peak (over every channel) through TruePeakMeter,
// which is more accurate than libebur128's own and costs a fraction of it.
class LoudnessMeter
{
public:
    LoudnessMeter (int numChannels, double sampleRate);
    ~LoudnessMeter();

    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    // The samples must be finite.
    void add (const juce::AudioBuffer<float>& buffer, int numSamples);

    struct Figures
    {
        double integrated = -HUGE_VAL;   // LUFS; -inf when nothing passes the gate
        double range = 0.0;              // LU
        double truePeak = -HUGE_VAL;     // dBTP; -inf for digital silence

        bool hasIntegrated() const noexcept  { return std::isfinite (integrated); }
    };

    Figures getFigures() const;

    // "-23.0 LUFS", "n/a" when nothing passed the gate; "7.2 LU"; "-1.0 dBTP", "-inf dBTP".
    static juce::String integratedText (const Figures& figures);
    static juce::String rangeText (const Figures& figures);
    static juce::String truePeakText (double dBTP);

private:
    struct State;   // libebur128's, whose type has no name to declare here
    std::unique_ptr<State> state;
    const int numChannels;
    std::vector<float> interleaved;
    std::vector<TruePeakMeter> truePeaks;
};
