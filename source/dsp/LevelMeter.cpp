#include "LevelMeter.h"

#include "SseMaths.h"

namespace
{
constexpr float rise = 0.55f;
constexpr float decay = 0.92f;

// The largest |x|: the sign bit cleared, then a running maximum, eight samples at a time (the
// framework's minimum and maximum cost twice that, and a call, per channel and block).
float magnitude (const float* samples, int numSamples) noexcept
{
    using namespace sse;
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
    int i = 0;

    for (; i + 8 <= numSamples; i += 8)
    {
        a = _mm_max_ps (a, abs (_mm_loadu_ps (samples + i)));
        b = _mm_max_ps (b, abs (_mm_loadu_ps (samples + i + 4)));
    }

    for (; i + 4 <= numSamples; i += 4)
        a = _mm_max_ps (a, abs (_mm_loadu_ps (samples + i)));

    for (; i < numSamples; ++i)
        a = _mm_max_ss (a, abs (_mm_load_ss (samples + i)));

    a = _mm_max_ps (a, b);
    a = _mm_max_ps (a, _mm_movehl_ps (a, a));
    return _mm_cvtss_f32 (_mm_max_ss (a, _mm_shuffle_ps (a, a, _MM_SHUFFLE (1, 1, 1, 1))));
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
