/*
 * Applies x + mix * (tanh (drive * x) - x) in place. When the wide kernels are enabled, it hands
 * them the whole buffer. Otherwise it uses SSE2: eight samples per step, then four, then one
 * zero-padded vector for the 1–3 samples left.
 */
#include "TanhSaturator.h"

#include "VectorMaths.h"
#include "WideKernels.h"

void TanhSaturator::process (float* samples, int numSamples, float drive, float mix) noexcept
{
    if (WideKernels::enabled())
    {
        WideKernels::saturate (samples, numSamples, drive, mix);
        return;
    }

    using namespace sse;
    const __m128 d = set1 (drive), m = set1 (mix);
    int i = 0;

    // Two vectors per step: their evaluations are independent and overlap.
    for (; i + 8 <= numSamples; i += 8)
    {
        const __m128 x0 = _mm_loadu_ps (samples + i), x1 = _mm_loadu_ps (samples + i + 4);
        const __m128 t0 = VectorMaths::tanh (mul (d, x0)), t1 = VectorMaths::tanh (mul (d, x1));
        // A mix of 0 returns x unchanged, and a mix of 1 returns tanh (drive * x).
        _mm_storeu_ps (samples + i, add (x0, mul (m, sub (t0, x0))));
        _mm_storeu_ps (samples + i + 4, add (x1, mul (m, sub (t1, x1))));
    }

    for (; i + 4 <= numSamples; i += 4)
    {
        const __m128 x = _mm_loadu_ps (samples + i);
        _mm_storeu_ps (samples + i, add (x, mul (m, sub (VectorMaths::tanh (mul (d, x)), x))));
    }

    if (i < numSamples)
    {
        // The aligned scratch vector lets the leftovers go through one full load without reading
        // past the buffer; the padding lanes are computed but never copied back. For 11 samples, 8
        // go through the first loop, the second loop is skipped, and 3 go through here.
        alignas (16) float tail[4] = {};
        const int rest = numSamples - i;

        for (int k = 0; k < rest; ++k)
            tail[k] = samples[i + k];

        const __m128 x = _mm_load_ps (tail);
        _mm_store_ps (tail, add (x, mul (m, sub (VectorMaths::tanh (mul (d, x)), x))));

        for (int k = 0; k < rest; ++k)
            samples[i + k] = tail[k];
    }
}
