#include "LinkedDeEsser.h"

#include "SseMaths.h"

#include <algorithm>

void LinkedDeEsser::setTimeCoefficients (float attack, float release) noexcept
{
    attackCoeff = attack;
    releaseCoeff = release;
}

void LinkedDeEsser::reset() noexcept
{
    detector.reset();
    envelope = 0.0f;
}

void LinkedDeEsser::process (float* const* channels, int numChannels, int numSamples, float amount) noexcept
{
    using namespace sse;
    const int n = std::min (numChannels, 2);

    if (n <= 0)
        return;

    const float slope = amount / 100.0f * scale;
    const float invN = 1.0f / (float) n;
    const float attackKeep = 1.0f - attackCoeff, releaseKeep = 1.0f - releaseCoeff;

    alignas (16) float detected[2][chunkSize];
    alignas (16) float level[chunkSize];

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int len = std::min (chunkSize, numSamples - start);
        const int padded = (len + 3) & ~3;

        for (int j = 0; j < n; ++j)
        {
            std::copy_n (channels[j] + start, len, detected[j]);
            std::fill (detected[j] + len, detected[j] + padded, 0.0f);
        }

        float* detectedChannels[] = { detected[0], detected[1] };
        detector.process (detectedChannels, n, len);

        // Mean magnitude over the channels.
        for (int i = 0; i < padded; i += 4)
        {
            __m128 s = abs (_mm_load_ps (detected[0] + i));

            if (n > 1)
                s = add (s, abs (_mm_load_ps (detected[1] + i)));

            _mm_store_ps (level + i, mul (s, set1 (invN)));
        }

        // The envelope, one sample after another.
        float env = envelope;

        for (int i = 0; i < len; ++i)
        {
            const float s = level[i];
            const bool rising = s > env;
            env = (rising ? attackKeep : releaseKeep) * s + (rising ? attackCoeff : releaseCoeff) * env;
            level[i] = env;
        }

        envelope = env;

        // Gains: 1 / (1 + excess * slope), limited to [floor, 1].
        for (int i = 0; i < padded; i += 4)
        {
            const __m128 excess = _mm_max_ps (sub (_mm_load_ps (level + i), set1 (threshold)), _mm_setzero_ps());
            const __m128 g = _mm_div_ps (set1 (1.0f), add (set1 (1.0f), mul (excess, set1 (slope))));
            _mm_store_ps (level + i, _mm_min_ps (_mm_max_ps (g, set1 (gainFloor)), set1 (1.0f)));
        }

        for (int j = 0; j < n; ++j)
        {
            float* out = channels[j] + start;
            int i = 0;

            for (; i + 4 <= len; i += 4)
                _mm_storeu_ps (out + i, mul (_mm_loadu_ps (out + i), _mm_load_ps (level + i)));

            for (; i < len; ++i)
                out[i] *= level[i];
        }
    }
}
