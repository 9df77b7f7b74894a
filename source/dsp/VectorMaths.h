#pragma once

#include "SseMaths.h"

// Vectorised single-precision functions, each within a few units in the last place of the C
// library's own over the whole float range the signal chain uses (see the kernels' tests). Range
// reduction and polynomials after Cephes' single-precision exp, log and tanh (S. Moshier). Inline,
// so that independent evaluations in one loop interleave: each is a long chain of dependent steps.
namespace VectorMaths
{
namespace detail
{
inline __m128 poly (__m128 x, __m128 acc, float c) noexcept
{
    return _mm_add_ps (_mm_mul_ps (acc, x), _mm_set1_ps (c));
}

// floor for |x| < 2^31, with SSE2 only (no roundps).
inline __m128 floorPs (__m128 x) noexcept
{
    const __m128 truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
    const __m128 tooBig = _mm_cmpgt_ps (truncated, x);
    return _mm_sub_ps (truncated, _mm_and_ps (tooBig, _mm_set1_ps (1.0f)));
}
} // namespace detail

// e^x for x up to 88.3 (larger x give e^88.3); below -87.3, where e^x is no longer a normal
// float, 0.
inline __m128 exp (__m128 x) noexcept
{
    const __m128 lowest = _mm_set1_ps (-87.3f);
    const __m128 underflow = _mm_cmplt_ps (x, lowest);
    x = _mm_min_ps (_mm_max_ps (x, lowest), _mm_set1_ps (88.3f));

    // x = n ln 2 + r, |r| <= ln 2 / 2, with ln 2 split in two for an exact first product.
    const __m128 n = detail::floorPs (_mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (1.44269504088896341f)), _mm_set1_ps (0.5f)));
    x = _mm_sub_ps (x, _mm_mul_ps (n, _mm_set1_ps (0.693359375f)));
    x = _mm_sub_ps (x, _mm_mul_ps (n, _mm_set1_ps (-2.12194440e-4f)));

    const __m128 z = _mm_mul_ps (x, x);
    __m128 y = _mm_set1_ps (1.9875691500e-4f);
    y = detail::poly (x, y, 1.3981999507e-3f);
    y = detail::poly (x, y, 8.3334519073e-3f);
    y = detail::poly (x, y, 4.1665795894e-2f);
    y = detail::poly (x, y, 1.6666665459e-1f);
    y = detail::poly (x, y, 5.0000001201e-1f);
    y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (y, z), x), _mm_set1_ps (1.0f));

    // Times 2^n, built in the exponent field; n + 127 stays within 1..254 after the clamp.
    const __m128i bias = _mm_add_epi32 (_mm_cvttps_epi32 (n), _mm_set1_epi32 (127));
    const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (bias, 23));
    return _mm_andnot_ps (underflow, _mm_mul_ps (y, scale));
}

// Natural logarithm of a positive, finite, normal x.
inline __m128 log (__m128 x) noexcept
{
    // x = m 2^e with m in [sqrt(1/2), sqrt 2).
    const __m128i bits = _mm_castps_si128 (x);
    __m128 e = _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (126)));
    __m128 m = _mm_or_ps (_mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x007fffff))), _mm_set1_ps (0.5f));

    const __m128 small = _mm_cmplt_ps (m, _mm_set1_ps (0.707106781186547524f));
    e = _mm_sub_ps (e, _mm_and_ps (small, _mm_set1_ps (1.0f)));
    m = _mm_sub_ps (_mm_add_ps (m, _mm_and_ps (small, m)), _mm_set1_ps (1.0f));

    const __m128 z = _mm_mul_ps (m, m);
    __m128 y = _mm_set1_ps (7.0376836292e-2f);
    y = detail::poly (m, y, -1.1514610310e-1f);
    y = detail::poly (m, y, 1.1676998740e-1f);
    y = detail::poly (m, y, -1.2420140846e-1f);
    y = detail::poly (m, y, 1.4249322787e-1f);
    y = detail::poly (m, y, -1.6668057665e-1f);
    y = detail::poly (m, y, 2.0000714765e-1f);
    y = detail::poly (m, y, -2.4999993993e-1f);
    y = detail::poly (m, y, 3.3333331174e-1f);
    y = _mm_mul_ps (_mm_mul_ps (y, m), z);

    y = _mm_add_ps (y, _mm_mul_ps (e, _mm_set1_ps (-2.12194440e-4f)));
    y = _mm_sub_ps (y, _mm_mul_ps (z, _mm_set1_ps (0.5f)));
    return _mm_add_ps (_mm_add_ps (m, y), _mm_mul_ps (e, _mm_set1_ps (0.693359375f)));
}

// tanh (x) for every finite x.
inline __m128 tanh (__m128 x) noexcept
{
    const __m128 signBit = _mm_castsi128_ps (_mm_set1_epi32 ((int) 0x80000000u));
    const __m128 sign = _mm_and_ps (x, signBit);
    const __m128 z = _mm_andnot_ps (signBit, x);

    // Small arguments: an odd polynomial, no cancellation.
    const __m128 z2 = _mm_mul_ps (z, z);
    __m128 p = _mm_set1_ps (-5.70498872745e-3f);
    p = detail::poly (z2, p, 2.06390887954e-2f);
    p = detail::poly (z2, p, -5.37397155531e-2f);
    p = detail::poly (z2, p, 1.33314422036e-1f);
    p = detail::poly (z2, p, -3.33332819422e-1f);
    const __m128 small = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (p, z2), z), z);

    // Larger ones: 1 - 2 / (e^2z + 1); from 9.1 on the result rounds to 1.
    const __m128 e2z = exp (_mm_min_ps (_mm_add_ps (z, z), _mm_set1_ps (20.0f)));
    const __m128 large = _mm_sub_ps (_mm_set1_ps (1.0f),
                                     _mm_div_ps (_mm_set1_ps (2.0f), _mm_add_ps (e2z, _mm_set1_ps (1.0f))));

    const __m128 result = sse::select (_mm_cmplt_ps (z, _mm_set1_ps (0.625f)), small, large);
    return _mm_or_ps (result, sign);
}

// base^exponent for a positive, finite, normal base, as exp (exponent * log (base)).
inline __m128 pow (__m128 base, __m128 exponent) noexcept
{
    return exp (_mm_mul_ps (exponent, log (base)));
}
} // namespace VectorMaths
