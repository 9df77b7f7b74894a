#pragma once

#include "ChainSettings.h"

#include "VectorCompressorPair.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// The compression section: the framework's feed-forward compressor, one independent detector for
// each of channels 0 and 1 (no stereo linking), both channels in one vector. The make-up gain is
// the output gain's business.
class CompressorPair
{
public:
    // Clears the detectors and forgets the applied settings.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    // When any of threshold, ratio, attack and release moved, sends all four to both compressors.
    void update (const ChainSettings& settings) noexcept;

    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    // The largest gain reduction of the last processed block on channel 0 or 1, in dB (0 or more).
    float getReductionDecibels (int channel) const noexcept  { return compressors.getReductionDecibels (channel); }

    // For a pass that runs the compressors together with the stages around them.
    VectorCompressorPair& getKernel() noexcept  { return compressors; }

private:
    VectorCompressorPair compressors;

    // Threshold, ratio, attack and release last sent; 999 is outside every range.
    static constexpr float unapplied = 999.0f;
    float appliedThreshold = unapplied, appliedRatio = unapplied, appliedAttack = unapplied, appliedRelease = unapplied;
};
