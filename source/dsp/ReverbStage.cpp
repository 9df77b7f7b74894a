/*
 * Connects the chain settings to the VectorReverb. prepare passes on the sample rate and marks all
 * three settings unapplied. update turns the percent settings into 0–1 parameters, but only after
 * one of them has moved. process runs the reverb in place.
 */
#include "ReverbStage.h"

#include "StageHelpers.h"

namespace
{
// The framework's reverb scales its wet path by 3 x wet level and its dry path by 2 x dry level.
constexpr float wetScale = 0.45f;
constexpr float dryScale = 0.35f;
} // namespace

void ReverbStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    reverb.setSampleRate (spec.sampleRate);
    // The next update sees every setting as moved and sends all of them.
    appliedSize = appliedDamping = appliedMix = unapplied;
}

void ReverbStage::reset() noexcept
{
    reverb.reset();
}

void ReverbStage::update (const ChainSettings& s) noexcept
{
    using StageHelpers::hasMoved;

    // A change of 0.001 or less in all three is ignored; if any one moves, all of them are sent
    // again.
    if (! (hasMoved (s.reverbSize, appliedSize) || hasMoved (s.reverbDamping, appliedDamping)
           || hasMoved (s.reverbMix, appliedMix)))
        return;

    const float f = juce::jlimit (0.0f, 1.0f, s.reverbMix / 100.0f);

    parameters.roomSize = juce::jlimit (0.0f, 1.0f, s.reverbSize / 100.0f);
    parameters.damping = juce::jlimit (0.0f, 1.0f, s.reverbDamping / 100.0f);
    parameters.width = 1.0f;
    // Wet and dry both follow the mix: at 50, f = 0.5 gives wet 0.225 and dry 0.825; at 100, wet
    // 0.45 and dry 0.65.
    parameters.wetLevel = wetScale * f;
    parameters.dryLevel = 1.0f - dryScale * f;
    reverb.setParameters (parameters);

    appliedSize = s.reverbSize;
    appliedDamping = s.reverbDamping;
    appliedMix = s.reverbMix;
}

void ReverbStage::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();

    // Blocks with any other channel count pass through untouched.
    if (block.getNumChannels() == 1)
        reverb.processMono (block.getChannelPointer (0), numSamples);
    else if (block.getNumChannels() == 2)
        reverb.processStereo (block.getChannelPointer (0), block.getChannelPointer (1), numSamples);
}
