#include "GainStage.h"

#include "ExactlyEqual.h"
#include "StageHelpers.h"

namespace
{
constexpr double rampSeconds = 0.02;
} // namespace

void GainStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    gain.prepare (spec);
    gain.setRampDurationSeconds (rampSeconds);
}

void GainStage::reset() noexcept
{
    gain.reset();
}

void GainStage::setTargetDecibels (float decibels) noexcept
{
    // Called every block: the power of ten only when the setting moved.
    if (exactlyEqual (decibels, targetDecibels))
        return;

    targetDecibels = decibels;
    gain.setGainLinear (StageHelpers::decibelsToGain (decibels));
}

void GainStage::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();

    if (! gain.isSmoothing())
    {
        const float g = gain.getGainLinear();

        if (! exactlyEqual (g, 1.0f))
            for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
                juce::FloatVectorOperations::multiply (block.getChannelPointer (ch), g, (int) numSamples);

        return;
    }

    // The framework's ramp keeps its per-sample gains on the stack: chunk it, so that a host block
    // of any length cannot overflow the audio thread's stack.
    for (size_t start = 0; start < numSamples; start += (size_t) StageHelpers::chunkSize)
    {
        auto part = block.getSubBlock (start, juce::jmin ((size_t) StageHelpers::chunkSize, numSamples - start));
        gain.process (juce::dsp::ProcessContextReplacing<float> (part));
    }
}
