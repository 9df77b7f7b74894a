#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "ReverbGroup.h"

#include <vector>

// The framework's reverb (juce::Reverb, as juce::dsp::Reverb runs it: 8 combs and 4 all-passes per
// channel, mono or stereo), sample for sample the same output, about four times as fast.
//
// How: every delay line is a ring followed by a copy of its first four samples, so four
// consecutive samples can be read from any point without a wrap; the copy is brought up to date
// between runs of samples, so a line takes little more than its length (about 110 KB in all at
// 48 kHz) and a block touches each sample once. The comb outputs, all-passes and the mix work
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
    static constexpr int numLines = numCombs + numAllPasses;
    // Samples copied after a line's end: one read of four from its last sample.
    static constexpr int tail = 4;

    struct Ring
    {
        float* start = nullptr;
        int size = 1;
        int index = 0; // where the run that `Lines` is in began
    };

    // Every run must have room for four samples; one from a line's first samples ends at the
    // line's end (see startRun), so the lines need eight samples at least.
    bool vectorisable() const noexcept   { return shortestLine >= 2 * tail; }
    void startRun (int channel) noexcept;
    void makeRoom (int channel, int needed) noexcept
    {
        if (lines.position[channel] + needed > runLength[channel])
            startRun (channel);
    }
    // The samples left in the channel's run.
    int room (int channel) const noexcept   { return runLength[channel] - lines.position[channel]; }
    bool isRamping (bool stereo) const noexcept;
    void nextRamps (Ramps&, bool stereo) noexcept;
    float processSampleCombs (int channel, float input, float damp, float feedback) noexcept;
    float processSampleAllPasses (int channel, float input) noexcept;

    template <bool stereo>
    void processSingle (float* left, float* right) noexcept;

    Parameters parameters;

    std::vector<float> storage;
    ReverbGroup::Lines lines;
    Ring rings[numChannels][numLines];
    // The samples each channel's lines can run from their pointers before the tails need copying.
    int runLength[numChannels] {};
    int shortestLine = 0;
    // Four samples of mono and of stereo: SSE2, or its AVX encoding where the processor has it.
    ReverbGroup::Function monoGroup = nullptr, stereoGroup = nullptr;

    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE (VectorReverb)
};
