#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

#include <emmintrin.h>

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
    static constexpr int numCombs = 8, numAllPasses = 4, numChannels = 2;
    // Samples a line is written ahead of the point where it is moved back.
    static constexpr int slack = 4096;

    // The smoothed values for four samples: per-sample values broadcast to whole vectors for the
    // combs, and per-sample lanes for the mix.
    struct Ramps
    {
        __m128 damp[4], oneMinusDamp[4], feedback[4];
        __m128 dry, wet1, wet2;
    };

    bool vectorisable() const noexcept   { return shortestLine >= 4; }
    void makeRoom (int channel, int needed) noexcept;
    bool isRamping (bool stereo) const noexcept;
    void nextRamps (Ramps&, bool stereo) noexcept;
    float processSampleCombs (int channel, float input, float damp, float feedback) noexcept;
    float processSampleAllPasses (int channel, float input) noexcept;

    template <bool stereo>
    void processGroup (float* left, float* right, const Ramps&) noexcept;
    template <bool stereo>
    void processSingle (float* left, float* right) noexcept;

    Parameters parameters;
    float gain = 0.015f;

    std::vector<float> storage;
    float* comb[numChannels][numCombs] {};
    int combSize[numChannels][numCombs] {};
    float* allPass[numChannels][numAllPasses] {};
    int allPassSize[numChannels][numAllPasses] {};
    int shortestLine = 0;

    alignas (16) float combLast[numChannels][numCombs] {};
    int position[numChannels] {};

    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE (VectorReverb)
};
