#pragma once

// Small SSE2 helpers shared by the vectorised stages. SSE2 is the baseline of every x86-64
// processor, so nothing here needs a run-time check. The kernels keep the framework's exact
// order of operations; their sources are compiled without floating-point contraction.
#if ! (defined (__SSE2__) || defined (_M_X64) || defined (__x86_64__))
 #error "The signal chain's kernels need x86-64 (SSE2)"
#endif

#include <emmintrin.h>

namespace sse
{
inline __m128 set1 (float v) noexcept                 { return _mm_set1_ps (v); }
inline __m128 add (__m128 a, __m128 b) noexcept       { return _mm_add_ps (a, b); }
inline __m128 sub (__m128 a, __m128 b) noexcept       { return _mm_sub_ps (a, b); }
inline __m128 mul (__m128 a, __m128 b) noexcept       { return _mm_mul_ps (a, b); }

inline __m128 abs (__m128 a) noexcept
{
    return _mm_and_ps (a, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
}

// mask ? a : b, lane by lane.
inline __m128 select (__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

// The framework's denormal guard, (x + 0.1f) - 0.1f. It is not a no-op: it rounds x to a multiple
// of 2^-27, and the reverb's exact results depend on it.
inline __m128 undenormalise (__m128 x) noexcept
{
    const auto tenth = _mm_set1_ps (0.1f);
    return _mm_sub_ps (_mm_add_ps (x, tenth), tenth);
}

inline float undenormalise (float x) noexcept
{
    x += 0.1f;
    x -= 0.1f;
    return x;
}

// The framework's snap of filter state at the end of a block: anything within 1e-8 of zero
// (and NaN) becomes 0.
inline float snapToZero (float x) noexcept
{
    return (x < -1.0e-8f || x > 1.0e-8f) ? x : 0.0f;
}
} // namespace sse
