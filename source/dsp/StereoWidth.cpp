#include "StereoWidth.h"

#include <cmath>

namespace
{
constexpr double delaySeconds = 0.012;
constexpr float wideningDepth = 0.35f;          // weight of the delayed side signal at full widening
constexpr float wideningCompensation = 0.15f;   // level given back at full widening
} // namespace

void StereoWidth::prepare (const juce::dsp::ProcessSpec& spec)
{
    delayLength = juce::jmax (1, (int) std::round (spec.sampleRate * delaySeconds));
    delayLine.assign ((size_t) delayLength, 0.0f);
    writePosition = 0;
}

void StereoWidth::reset() noexcept
{
    std::fill (delayLine.begin(), delayLine.end(), 0.0f);
    writePosition = 0;
}

void StereoWidth::update (const ChainSettings& s) noexcept
{
    widthPercent = s.width;
}

void StereoWidth::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (block.getNumChannels() < 2)
        return;

    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);
    const int numSamples = (int) block.getNumSamples();
    const float w = widthPercent;

    if (w <= 100.0f)
    {
        const float d = w / 100.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            const float mid = (left[i] + right[i]) * 0.5f;
            const float side = (left[i] - right[i]) * 0.5f * d;
            left[i] = mid + side;
            right[i] = mid - side;
        }

        return;
    }

    // Preparation sizes the delay line; without it there is nothing to read from.
    if (delayLength <= 0 || (int) delayLine.size() < delayLength)
        return;

    const float e = juce::jlimit (0.0f, 1.0f, (w - 100.0f) / 100.0f);
    const float k = wideningDepth * e;
    const float g = 1.0f - wideningCompensation * e;
    auto* ring = delayLine.data();

    for (int i = 0; i < numSamples; ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        const float old = ring[writePosition];
        ring[writePosition] = mid;

        if (++writePosition >= delayLength)
            writePosition = 0;

        const float d = (mid - old) * k;
        left[i] = (left[i] + d) * g;
        right[i] = (right[i] - d) * g;
    }
}
