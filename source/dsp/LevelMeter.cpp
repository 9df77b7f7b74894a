#include "LevelMeter.h"

namespace
{
constexpr float rise = 0.55f;
constexpr float decay = 0.92f;

float magnitude (const float* samples, int numSamples) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    return juce::jmax (range.getStart(), -range.getStart(), range.getEnd(), -range.getEnd());
}

float step (float current, float peak) noexcept
{
    return peak > current ? current + (peak - current) * rise : current * decay;
}
} // namespace

void LevelMeter::measure (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const int numSamples = (int) block.getNumSamples();

    const float peakLeft = numChannels > 0 ? magnitude (block.getChannelPointer (0), numSamples) : 0.0f;
    const float peakRight = numChannels > 1 ? magnitude (block.getChannelPointer (1), numSamples) : peakLeft;

    left = step (left, peakLeft);
    right = step (right, peakRight);
}
