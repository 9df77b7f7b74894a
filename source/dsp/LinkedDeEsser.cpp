/*
 * Runs the linked de-esser in chunks of up to chunkSize samples. For each chunk, the detector
 * filter and the envelope step through every sample into a stack level buffer. The filter state is
 * then snapped and saved, the levels become gains, and the gains scale each channel. State carries
 * over in members between chunks and blocks.
 */
#include "LinkedDeEsser.h"

#include "SseMaths.h"
#include "StageHelpers.h"

#include <algorithm>
#include <cmath>

void LinkedDeEsser::setTimeCoefficients (float attack, float release) noexcept
{
    attackCoeff = attack;
    releaseCoeff = release;
}

void LinkedDeEsser::setDetector (const std::array<float, 6>& design) noexcept
{
    coefficients = StageHelpers::normaliseDesign (design);
}

void LinkedDeEsser::reset() noexcept
{
    state[0][0] = state[0][1] = state[1][0] = state[1][1] = 0.0f;
    envelope = 0.0f;
}

void LinkedDeEsser::process (float* const* channels, int numChannels, int numSamples, float amount) noexcept
{
    using namespace sse;
    // Only channels 0 and 1 are touched; any further channels pass through unchanged.
    const int n = std::min (numChannels, 2);
    // Cleared first, so a block with no channels reads 0 dB.
    reduction = 0.0f;

    if (n <= 0)
        return;

    // Example: an amount of 50 gives 0.5 * 35 = 17.5, the gain's slope per unit of excess level.
    const float slope = amount / 100.0f * scale;
    const Terms k = terms();
    const bool stereo = n > 1;

    alignas (16) float level[chunkSize];
    // The block's lowest gain; padding has a gain of 1.
    __m128 lowest = set1 (1.0f);

    const float* left = channels[0];
    // A mono block runs the left channel in both lanes and keeps only lane 0's state.
    const float* right = n > 1 ? channels[1] : channels[0];

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int len = std::min (chunkSize, numSamples - start);
        // Rounded up to a multiple of four for the vector gain loop: a len of 5 gives 8.
        const int padded = (len + 3) & ~3;

        __m128 s1 = _mm_setr_ps (state[0][0], state[1][0], 0.0f, 0.0f);
        __m128 s2 = _mm_setr_ps (state[0][1], state[1][1], 0.0f, 0.0f);
        __m128 env = _mm_set_ss (envelope);

        for (int i = 0; i < len; ++i)
        {
            const __m128 x = _mm_unpacklo_ps (_mm_load_ss (left + start + i), _mm_load_ss (right + start + i));
            env = step (k, x, stereo, s1, s2, env);
            _mm_store_ss (level + i, env);
        }

        envelope = _mm_cvtss_f32 (env);

        alignas (16) float v1[4], v2[4];
        _mm_store_ps (v1, s1);
        _mm_store_ps (v2, s2);

        // Only n channels are stored: a mono block leaves state[1] as it was.
        for (int j = 0; j < n; ++j)
        {
            state[j][0] = snapToZero (v1[j]);
            state[j][1] = snapToZero (v2[j]);
        }

        // Zero levels lie below threshold, so padding gains are 1 and never lower lowest.
        for (int i = len; i < padded; ++i)
            level[i] = 0.0f;

        lowest = levelsToGains (level, padded, slope, lowest);

        for (int j = 0; j < n; ++j)
            applyGains (channels[j] + start, level, len);
    }

    reduction = reductionOf (lowest);
}

LinkedDeEsser::Terms LinkedDeEsser::terms() const noexcept
{
    using namespace sse;
    // The keep terms are 1 minus each coefficient, which is the weight step gives the new
    // rectified sample.
    return { set1 (coefficients[0]), set1 (coefficients[1]), set1 (coefficients[2]), set1 (coefficients[3]),
             set1 (coefficients[4]), _mm_set_ss (attackCoeff), _mm_set_ss (releaseCoeff),
             _mm_set_ss (1.0f - attackCoeff), _mm_set_ss (1.0f - releaseCoeff) };
}

__m128 LinkedDeEsser::levelsToGains (float* level, int padded, float slope, __m128 lowest) noexcept
{
    using namespace sse;

    // Gains: 1 / (1 + excess * slope), limited to [floor, 1].
    for (int i = 0; i < padded; i += 4)
    {
        // Example: a level of 0.05 has an excess of 0.02; with a slope of 17.5 the gain is 1 /
        // 1.35, about 0.74, which is above the 0.35 floor.
        const __m128 excess = _mm_max_ps (sub (_mm_load_ps (level + i), set1 (threshold)), _mm_setzero_ps());
        const __m128 g = _mm_div_ps (set1 (1.0f), add (set1 (1.0f), mul (excess, set1 (slope))));
        const __m128 limited = _mm_min_ps (_mm_max_ps (g, set1 (gainFloor)), set1 (1.0f));
        _mm_store_ps (level + i, limited);
        lowest = _mm_min_ps (limited, lowest);
    }

    return lowest;
}

float LinkedDeEsser::reductionOf (__m128 lowest) noexcept
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, lowest);
    // Example: a lowest gain of 0.5 reports about 6.02 dB.
    const float gain = std::min (std::min (lanes[0], lanes[1]), std::min (lanes[2], lanes[3]));
    // The gain lies between the floor and 1; a NaN would not pass the comparison.
    return gain < 1.0f ? -20.0f * std::log10 (gain) : 0.0f;
}
