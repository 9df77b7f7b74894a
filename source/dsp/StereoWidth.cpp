#include "StereoWidth.h"

#include "SseMaths.h"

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

    // In stretches that end where the ring wraps, four samples at a time: the same operations on
    // each sample as one at a time, so the same results.
    using namespace sse;
    const __m128 half = set1 (0.5f), kV = set1 (k), gV = set1 (g);

    for (int i = 0; i < numSamples;)
    {
        const int count = juce::jmin (numSamples - i, delayLength - writePosition);
        float* const slot = ring + writePosition;
        float* const l = left + i;
        float* const r = right + i;
        int j = 0;

        for (; j + 4 <= count; j += 4)
        {
            const __m128 lj = _mm_loadu_ps (l + j), rj = _mm_loadu_ps (r + j);
            const __m128 mid = mul (add (lj, rj), half);
            const __m128 d = mul (sub (mid, _mm_loadu_ps (slot + j)), kV);
            _mm_storeu_ps (slot + j, mid);
            _mm_storeu_ps (l + j, mul (add (lj, d), gV));
            _mm_storeu_ps (r + j, mul (sub (rj, d), gV));
        }

        for (; j < count; ++j)
        {
            const float mid = (l[j] + r[j]) * 0.5f;
            const float d = (mid - slot[j]) * k;
            slot[j] = mid;
            l[j] = (l[j] + d) * g;
            r[j] = (r[j] - d) * g;
        }

        i += count;
        writePosition += count;
        if (writePosition >= delayLength)
            writePosition = 0;
    }
}
