/*
 * Declares a chain that takes its settings from the public values array, indexed by
 * Parameters::Index, and publishes peak meters through four atomics. prepareToPlay must run before
 * processBlock so the sample rate, gain stages, per-channel filters, compressors, reverb and width
 * delay are ready. The update methods compare current values with the last* fields and recompute
 * filters, compressors or reverb from them; those fields start at sentinel values.
 */
#pragma once

#include "processor/Parameters.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

// The signal chain as the processor ran it on the framework's classes before the chain became a
// library of stages: the golden reference that VocalChain must match sample by sample. Do not
// change its arithmetic; it reads parameter values (in their own units) from `values`.
class ReferenceChain
{
public:
    ReferenceChain();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock);
    void processBlock (juce::AudioBuffer<float>& buffer);

    // Zero-initialised, so every switch reads as off through isOn until the caller sets it.
    std::array<float, Parameters::count> values {};

    // Held in atomics so another thread can read the meters while processBlock writes them,
    // without a data race.
    std::atomic<float> inputLevelL { 0.0f }, inputLevelR { 0.0f }, outputLevelL { 0.0f }, outputLevelR { 0.0f };

private:
    using Filter = juce::dsp::IIR::Filter<float>;
    using FilterPair = std::array<Filter, 2>;

    void updateFilters();
    void updateCompressors();
    void updateReverb();
    void prepareWidthDelay();

    void processTone (juce::dsp::AudioBlock<float>& block, int numChannels);
    void processDeEsser (juce::AudioBuffer<float>& buffer);
    void processSaturation (juce::AudioBuffer<float>& buffer);
    void processWidth (juce::AudioBuffer<float>& buffer);
    void processReverb (juce::AudioBuffer<float>& buffer);
    static void applyGainStage (juce::dsp::Gain<float>& stage, juce::AudioBuffer<float>& buffer);

    void updatePeakLevels (const juce::AudioBuffer<float>& buffer,
                           std::atomic<float>& levelL, std::atomic<float>& levelR);
    static void updateLevel (std::atomic<float>& level, float peak);

    float value (Parameters::Index index) const noexcept  { return values[(size_t) index]; }
    // A switch counts as on at 0.5 or above: a stored 1.0 is on, 0.0 is off.
    bool isOn (Parameters::Index index) const noexcept    { return value (index) >= 0.5f; }

    float limitToNyquist (float frequency) const noexcept;

    // Stays at this default until prepareToPlay stores the real rate.
    double currentSampleRate = 44100.0;

    juce::dsp::Gain<float> inputGainStage, outputGainStage;

    // Each band holds one filter per channel, so left and right keep separate state.
    FilterPair hpfFilters, lpfFilters, lowShelfFilters, midPeakFilters, highShelfFilters,
               airShelfFilters, deEssDetectorFilters;

    std::array<juce::dsp::Compressor<float>, 2> compressors;

    juce::dsp::Reverb reverb;
    juce::Reverb::Parameters reverbParams;

    float deEssEnvelope = 0.0f, deEssAttackCoeff = 0.0f, deEssReleaseCoeff = 0.0f;

    // Seeded with sentinels so the first update sees a change from any real setting.
    float lastHpfFreq = -1.0f, lastLpfFreq = -1.0f;
    float lastLowGain = -1000.0f, lastMidGain = -1000.0f, lastHighGain = -1000.0f, lastAirGain = -1000.0f;
    float lastDeEssFreq = -1.0f;
    float lastCompThresh = 999.0f, lastCompRatio = 999.0f, lastCompAttack = 999.0f, lastCompRelease = 999.0f;
    float lastReverbSize = -1.0f, lastReverbDamping = -1.0f, lastReverbMix = -1.0f;

    // Ring holding the width stage's delayed signal; widthDelayWritePos cycles through
    // widthDelayLength slots set up by prepareWidthDelay.
    std::vector<float> widthDelayBuffer;
    int widthDelayWritePos = 0;
    int widthDelayLength = 0;
};
