/*
 * Walks each channel with SSE and masks out every sample whose magnitude is above bound or is not
 * finite.
 */
#include "InputGuard.h"

#include "SseMaths.h"

namespace
{
// |x| <= bound is false for NaN and both infinities, so one compare finds every bad lane.
inline __m128 keepGood (__m128 x, __m128 limit) noexcept
{
    // The compare gives all-ones bits in good lanes and all-zeros in bad ones, so the AND keeps
    // good samples exactly and turns bad ones into +0.
    return _mm_and_ps (x, _mm_cmple_ps (sse::abs (x), limit));
}
} // namespace

void InputGuard::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const __m128 limit = sse::set1 (bound);
    const int numSamples = (int) block.getNumSamples();

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        float* x = block.getChannelPointer (ch);
        int i = 0;

        // Eight samples at a time, then four, then one. Unaligned loads and stores put no
        // alignment demand on the channel pointers.
        for (; i + 8 <= numSamples; i += 8)
        {
            const __m128 a = _mm_loadu_ps (x + i), b = _mm_loadu_ps (x + i + 4);
            _mm_storeu_ps (x + i, keepGood (a, limit));
            _mm_storeu_ps (x + i + 4, keepGood (b, limit));
        }

        for (; i + 4 <= numSamples; i += 4)
            _mm_storeu_ps (x + i, keepGood (_mm_loadu_ps (x + i), limit));

        for (; i < numSamples; ++i)
            _mm_store_ss (x + i, keepGood (_mm_load_ss (x + i), limit));
    }
}
