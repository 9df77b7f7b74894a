#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "ReverbGroup.h"

#include <vector>

// The framework's reverb (juce::Reverb, as juce::dsp::Reverb runs it: 8 combs and 4 all-passes per
// channel, mono or stereo), sample for sample the same output, about four times as fast.
//
// How: every delay line is a linear buffer read at one position and written a line length
// further on, so four consecutive reads never wrap; the lines are moved back to the start of
// their buffers every few thousand samples. The comb outputs, all-passes and the mix then work
// on four samples at once, and the combs' one-pole recursions run four combs per vector. Every
// sum keeps the framework's order, its denormal guard is kept, and the parameter ramps are the
// framework's own smoothed values, so nothing is rounded differently.
class VectorReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    VectorReverb();

    // Sizes and clears the delay lines; allocates, so not on the audio thread.
    void setSampleRate (double sampleRate);
    void setParameters (const Parameters& newParameters) noexcept;
    const Parameters& getParameters() const noexcept   { return parameters; }
    void reset() noexcept;

    void processMono (float* samples, int numSamples) noexcept;
    void processStereo (float* left, float* right, int numSamples) noexcept;

private:
    static constexpr int numCombs = ReverbGroup::numCombs, numAllPasses = ReverbGroup::numAllPasses;
    static constexpr int numChannels = ReverbGroup::numChannels;
    using Ramps = ReverbGroup::Ramps;
    // Samples a line is written ahead of the point where it is moved back.
    static constexpr int slack = 4096;

    bool vectorisable() const noexcept   { return shortestLine >= 4; }
    void makeRoom (int channel, int needed) noexcept;
    bool isRamping (bool stereo) const noexcept;
    void nextRamps (Ramps&, bool stereo) noexcept;
    float processSampleCombs (int channel, float input, float damp, float feedback) noexcept;
    float processSampleAllPasses (int channel, float input) noexcept;

    template <bool stereo>
    void processSingle (float* left, float* right) noexcept;

    Parameters parameters;

    std::vector<float> storage;
    ReverbGroup::Lines lines;
    int shortestLine = 0;
    // Four samples of mono and of stereo: SSE2, or its AVX encoding where the processor has it.
    ReverbGroup::Function monoGroup = nullptr, stereoGroup = nullptr;

    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE (VectorReverb)
};
