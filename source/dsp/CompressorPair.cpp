/*
 * Drives the vector compressor kernel for the chain. prepare marks all four settings as unapplied,
 * so the first update after it always sends them. update sends settings only when one has moved.
 * process hands the kernel at most two channel pointers. The channel count it passes can be 0, 1
 * or 2.
 */
#include "CompressorPair.h"

#include "StageHelpers.h"

void CompressorPair::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Also clears both detectors.
    compressors.prepare (spec.sampleRate);

    // 999 lies outside every range, so each setting differs from the next one it is compared with,
    // and the next update sends all four.
    appliedThreshold = appliedRatio = appliedAttack = appliedRelease = unapplied;
}

void CompressorPair::reset() noexcept
{
    compressors.reset();
}

void CompressorPair::update (const ChainSettings& s) noexcept
{
    using StageHelpers::hasMoved;

    if (! (hasMoved (s.compThresh, appliedThreshold) || hasMoved (s.compRatio, appliedRatio)
           || hasMoved (s.compAttack, appliedAttack) || hasMoved (s.compRelease, appliedRelease)))
        return;

    // All four are resent even when only one moved. The applied copies are written after sending,
    // so an update with the same values returns early.
    compressors.setThreshold (s.compThresh);
    compressors.setRatio (s.compRatio);
    compressors.setAttack (s.compAttack);
    compressors.setRelease (s.compRelease);

    appliedThreshold = s.compThresh;
    appliedRatio = s.compRatio;
    appliedAttack = s.compAttack;
    appliedRelease = s.compRelease;
}

void CompressorPair::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Channels past 1 are left untouched. With one channel the second pointer stays null, and the
    // count of 1 keeps the kernel off it.
    const auto numChannels = juce::jmin (block.getNumChannels(), (size_t) 2);
    float* channels[] = { numChannels > 0 ? block.getChannelPointer (0) : nullptr,
                          numChannels > 1 ? block.getChannelPointer (1) : nullptr };
    // Also with no channel, so that the reductions say 0.
    compressors.process (channels, (int) numChannels, (int) block.getNumSamples());
}
