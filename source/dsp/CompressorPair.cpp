#include "CompressorPair.h"

#include "StageHelpers.h"

void CompressorPair::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Each compressor sees one channel, so it keeps one detector.
    const juce::dsp::ProcessSpec monoSpec { spec.sampleRate, spec.maximumBlockSize, 1 };

    for (auto& compressor : compressors)
        compressor.prepare (monoSpec);

    appliedThreshold = appliedRatio = appliedAttack = appliedRelease = unapplied;
}

void CompressorPair::reset() noexcept
{
    for (auto& compressor : compressors)
        compressor.reset();
}

void CompressorPair::update (const ChainSettings& s) noexcept
{
    using StageHelpers::hasMoved;

    if (! (hasMoved (s.compThresh, appliedThreshold) || hasMoved (s.compRatio, appliedRatio)
           || hasMoved (s.compAttack, appliedAttack) || hasMoved (s.compRelease, appliedRelease)))
        return;

    for (auto& compressor : compressors)
    {
        compressor.setThreshold (s.compThresh);
        compressor.setRatio (s.compRatio);
        compressor.setAttack (s.compAttack);
        compressor.setRelease (s.compRelease);
    }

    appliedThreshold = s.compThresh;
    appliedRatio = s.compRatio;
    appliedAttack = s.compAttack;
    appliedRelease = s.compRelease;
}

void CompressorPair::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = juce::jmin (block.getNumChannels(), (size_t) 2);

    for (size_t c = 0; c < numChannels; ++c)
    {
        auto channelBlock = block.getSingleChannelBlock (c);
        compressors[c].process (juce::dsp::ProcessContextReplacing<float> (channelBlock));
    }
}
