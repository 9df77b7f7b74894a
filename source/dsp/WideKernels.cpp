#include "WideKernels.h"

// This file alone is compiled for AVX2 (see CMakeLists.txt) and runs only where the processor has
// it. It defines nothing shared with other files (no inline function of a header is used here), so
// no AVX2 code can stand in for an SSE2 one at link time.
#include "VectorMaths.h"

#include <immintrin.h>

#include <atomic>

namespace
{
struct Avx2
{
    using F = __m256;
    using I = __m256i;

    static F set1 (float v) noexcept              { return _mm256_set1_ps (v); }
    static I setInt (int v) noexcept              { return _mm256_set1_epi32 (v); }
    static F add (F a, F b) noexcept              { return _mm256_add_ps (a, b); }
    static F sub (F a, F b) noexcept              { return _mm256_sub_ps (a, b); }
    static F mul (F a, F b) noexcept              { return _mm256_mul_ps (a, b); }
    static F div (F a, F b) noexcept              { return _mm256_div_ps (a, b); }
    static F min (F a, F b) noexcept              { return _mm256_min_ps (a, b); }
    static F max (F a, F b) noexcept              { return _mm256_max_ps (a, b); }
    static F less (F a, F b) noexcept             { return _mm256_cmp_ps (a, b, _CMP_LT_OS); }
    static F greater (F a, F b) noexcept          { return _mm256_cmp_ps (a, b, _CMP_GT_OS); }
    static F bitAnd (F a, F b) noexcept           { return _mm256_and_ps (a, b); }
    static F bitAndNot (F a, F b) noexcept        { return _mm256_andnot_ps (a, b); }
    static F bitOr (F a, F b) noexcept            { return _mm256_or_ps (a, b); }
    static I truncate (F a) noexcept              { return _mm256_cvttps_epi32 (a); }
    static F toFloat (I a) noexcept               { return _mm256_cvtepi32_ps (a); }
    static F asFloat (I a) noexcept               { return _mm256_castsi256_ps (a); }
    static I asInt (F a) noexcept                 { return _mm256_castps_si256 (a); }
    static I addInt (I a, int b) noexcept         { return _mm256_add_epi32 (a, _mm256_set1_epi32 (b)); }
    static I shiftLeft23 (I a) noexcept           { return _mm256_slli_epi32 (a, 23); }
    static I shiftRight23 (I a) noexcept          { return _mm256_srli_epi32 (a, 23); }
};

using Maths = VectorMaths::Maths<Avx2>;

struct Vex {};

bool processorHasAvx2() noexcept
{
   #if defined (__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
   #else
    return false;
   #endif
}

const bool supported = processorHasAvx2();
std::atomic<bool> allowed { true };
} // namespace

namespace WideKernels
{
bool enabled() noexcept                        { return supported && allowed.load (std::memory_order_relaxed); }
void setEnabled (bool shouldBeEnabled) noexcept { allowed.store (shouldBeEnabled, std::memory_order_relaxed); }

void applyGainLaw (const float* env, float* samples, int n, float threshold, float thresholdInverse,
                   float exponent) noexcept
{
    const __m256 t = _mm256_set1_ps (threshold), tInv = _mm256_set1_ps (thresholdInverse);
    const __m256 k = _mm256_set1_ps (exponent), one = _mm256_set1_ps (1.0f);

    for (int i = 0; i < n; i += 8)
    {
        const __m256 e = _mm256_loadu_ps (env + i);
        const __m256 below = _mm256_cmp_ps (e, t, _CMP_LT_OS);

        // Where every gain is 1 the samples stay as they are.
        if (_mm256_movemask_ps (below) != 0xff)
        {
            const __m256 g = Maths::pow (_mm256_mul_ps (e, tInv), k);
            const __m256 gain = _mm256_or_ps (_mm256_and_ps (below, one), _mm256_andnot_ps (below, g));
            _mm256_storeu_ps (samples + i, _mm256_mul_ps (gain, _mm256_loadu_ps (samples + i)));
        }
    }
}

void saturate (float* samples, int n, float drive, float mix) noexcept
{
    const __m256 d = _mm256_set1_ps (drive), m = _mm256_set1_ps (mix);
    const auto shape = [&] (__m256 x)
    { return _mm256_add_ps (x, _mm256_mul_ps (m, _mm256_sub_ps (Maths::tanh (_mm256_mul_ps (d, x)), x))); };

    int i = 0;

    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps (samples + i, shape (_mm256_loadu_ps (samples + i)));

    if (i < n)
    {
        alignas (32) float tail[8] = {};
        for (int j = 0; j < n - i; ++j)
            tail[j] = samples[i + j];

        _mm256_store_ps (tail, shape (_mm256_load_ps (tail)));

        for (int j = 0; j < n - i; ++j)
            samples[i + j] = tail[j];
    }
}
ReverbGroup::Function reverbGroup (bool stereo) noexcept
{
    return stereo ? &ReverbGroup::process<Vex, true> : &ReverbGroup::process<Vex, false>;
}
} // namespace WideKernels
