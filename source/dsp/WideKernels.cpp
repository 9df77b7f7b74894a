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
// Four registers at a time: 32 samples whose evaluations overlap.
using Four = VectorMaths::Bundle<Avx2, 4>;
using Maths4 = VectorMaths::Maths<Four>;

Four::F load4 (const float* p) noexcept
{
    return { { _mm256_loadu_ps (p), _mm256_loadu_ps (p + 8), _mm256_loadu_ps (p + 16), _mm256_loadu_ps (p + 24) } };
}

void store4 (float* p, const Four::F& x) noexcept
{
    for (int k = 0; k < 4; ++k)
        _mm256_storeu_ps (p + 8 * k, x.v[k]);
}

__m256 twice (__m128 x) noexcept   { return _mm256_insertf128_ps (_mm256_castps128_ps256 (x), x, 1); }
__m256 pair (__m128 low, __m128 high) noexcept   { return _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1); }

// A 4 x 4 transpose in each 128-bit half (an involution, so it also turns the columns back).
void transpose (__m256& r0, __m256& r1, __m256& r2, __m256& r3) noexcept
{
    const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps (r2, r3), t3 = _mm256_unpackhi_ps (r2, r3);
    r0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
    r1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
    r2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
    r3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
}

// The reverb's four-sample step (ReverbGroup::step) with all eight combs of a channel in one
// vector and, in stereo, both channels' all-passes in one vector: the same operations on every
// value in the same order, so the same bits. Inlined into the loop over groups (GCC would call it).
template <bool stereo>
[[gnu::always_inline]] inline void reverbStep (ReverbGroup::Lines& lines, float* left, float* right, const ReverbGroup::Ramps& r) noexcept
{
    using namespace ReverbGroup;
    const __m128 tenth = _mm_set1_ps (0.1f);
    const __m256 tenth8 = _mm256_set1_ps (0.1f);
    const auto undenormalise = [tenth] (__m128 x) { return _mm_sub_ps (_mm_add_ps (x, tenth), tenth); };
    const auto undenormalise8 = [tenth8] (__m256 x) { return _mm256_sub_ps (_mm256_add_ps (x, tenth8), tenth8); };
    constexpr int channels = stereo ? 2 : 1;

    const __m128 inL = _mm_loadu_ps (left);
    const __m128 inR = stereo ? _mm_loadu_ps (right) : inL;
    const __m128 input = _mm_mul_ps (stereo ? _mm_add_ps (inL, inR) : inL, _mm_set1_ps (lines.gain));
    const __m256 in[4] = { twice (_mm_shuffle_ps (input, input, 0x00)), twice (_mm_shuffle_ps (input, input, 0x55)),
                           twice (_mm_shuffle_ps (input, input, 0xaa)), twice (_mm_shuffle_ps (input, input, 0xff)) };

    __m128 sum[(size_t) channels];
    __m256 cols[(size_t) channels][4], last[(size_t) channels];

    for (int c = 0; c < channels; ++c)
    {
        const int p = lines.position[c];
        __m128 rows[numCombs];
        sum[c] = _mm_setzero_ps();

        // Each comb's next four outputs, summed in the framework's order, comb 0 first.
        for (int k = 0; k < numCombs; ++k)
        {
            rows[k] = _mm_loadu_ps (lines.comb[c][k] + p);
            sum[c] = _mm_add_ps (sum[c], rows[k]);
        }

        // Combs k and k + 4 share a vector: after the transpose, column t holds all eight at sample t.
        for (int k = 0; k < 4; ++k)
            cols[c][k] = pair (rows[k], rows[k + 4]);

        transpose (cols[c][0], cols[c][1], cols[c][2], cols[c][3]);
    }

    // Loaded in a loop of their own: loaded in the one above, GCC 12 copied the states through the
    // stack in halves, and the recursion then waited for a whole vector forwarded from two stores.
    for (int c = 0; c < channels; ++c)
        last[c] = _mm256_load_ps (lines.combLast[c]);

    for (int t = 0; t < 4; ++t)
    {
        const __m256 keep = twice (r.oneMinusDamp[t]), damp = twice (r.damp[t]), feedback = twice (r.feedback[t]);

        for (int c = 0; c < channels; ++c)
        {
            last[c] = undenormalise8 (_mm256_add_ps (_mm256_mul_ps (cols[c][t], keep), _mm256_mul_ps (last[c], damp)));
            cols[c][t] = undenormalise8 (_mm256_add_ps (in[t], _mm256_mul_ps (last[c], feedback)));
        }
    }

    for (int c = 0; c < channels; ++c)
    {
        const int p = lines.position[c];
        _mm256_store_ps (lines.combLast[c], last[c]);
        transpose (cols[c][0], cols[c][1], cols[c][2], cols[c][3]);

        for (int k = 0; k < 4; ++k)
        {
            _mm_storeu_ps (lines.comb[c][k] + p, _mm256_castps256_ps128 (cols[c][k]));
            _mm_storeu_ps (lines.comb[c][k + 4] + p, _mm256_extractf128_ps (cols[c][k], 1));
        }
    }

    if constexpr (stereo)
    {
        // Both channels' all-passes at once: left in the low half, right in the high half.
        const int pL = lines.position[0], pR = lines.position[1];
        __m256 s = pair (sum[0], sum[1]);

        for (int j = 0; j < numAllPasses; ++j)
        {
            float* lineL = lines.allPass[0][j];
            float* lineR = lines.allPass[1][j];
            const __m256 buffered = pair (_mm_loadu_ps (lineL + pL), _mm_loadu_ps (lineR + pR));
            const __m256 written = undenormalise8 (_mm256_add_ps (s, _mm256_mul_ps (buffered, _mm256_set1_ps (0.5f))));
            _mm_storeu_ps (lineL + pL, _mm256_castps256_ps128 (written));
            _mm_storeu_ps (lineR + pR, _mm256_extractf128_ps (written, 1));
            s = _mm256_sub_ps (buffered, s);
        }

        const __m128 outL = _mm256_castps256_ps128 (s), outR = _mm256_extractf128_ps (s, 1);
        _mm_storeu_ps (left, _mm_add_ps (_mm_add_ps (_mm_mul_ps (outL, r.wet1), _mm_mul_ps (outR, r.wet2)), _mm_mul_ps (inL, r.dry)));
        _mm_storeu_ps (right, _mm_add_ps (_mm_add_ps (_mm_mul_ps (outR, r.wet1), _mm_mul_ps (outL, r.wet2)), _mm_mul_ps (inR, r.dry)));
    }
    else
    {
        const int p = lines.position[0];
        __m128 s = sum[0];

        for (int j = 0; j < numAllPasses; ++j)
        {
            float* line = lines.allPass[0][j];
            const __m128 buffered = _mm_loadu_ps (line + p);
            _mm_storeu_ps (line + p, undenormalise (_mm_add_ps (s, _mm_mul_ps (buffered, _mm_set1_ps (0.5f)))));
            s = _mm_sub_ps (buffered, s);
        }

        _mm_storeu_ps (left, _mm_add_ps (_mm_mul_ps (s, r.wet1), _mm_mul_ps (inL, r.dry)));
    }

    for (int c = 0; c < channels; ++c)
        lines.position[c] += 4;
}

template <bool stereo>
void reverbGroups (ReverbGroup::Lines& lines, float* left, float* right, const ReverbGroup::Ramps& r, int numGroups) noexcept
{
    for (int g = 0; g < numGroups; ++g)
        reverbStep<stereo> (lines, left + 4 * g, stereo ? right + 4 * g : nullptr, r);
}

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

void applyGainLaw (const float* const* env, float* const* samples, int channels, int n, float threshold,
                   float thresholdInverse, float exponent) noexcept
{
    const __m256 t = _mm256_set1_ps (threshold), tInv = _mm256_set1_ps (thresholdInverse);
    const __m256 k = _mm256_set1_ps (exponent), one = _mm256_set1_ps (1.0f);

    // Every eight-sample vector of every channel, four at a time.
    constexpr int most = 64;
    const float* e[most];
    float* x[most];
    int count = 0;

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n && count < most; i += 8, ++count)
        {
            e[count] = env[c] + i;
            x[count] = samples[c] + i;
        }

    int v = 0;

    for (; v + 4 <= count; v += 4)
    {
        Four::F level, below;
        int quiet = 0xff;

        for (int r = 0; r < 4; ++r)
        {
            level.v[r] = _mm256_loadu_ps (e[v + r]);
            below.v[r] = _mm256_cmp_ps (level.v[r], t, _CMP_LT_OS);
            quiet &= _mm256_movemask_ps (below.v[r]);
        }

        // Where every gain is 1 the samples stay as they are.
        if (quiet == 0xff)
            continue;

        const auto g = Maths4::pow (Four::mul (level, Four::set1 (thresholdInverse)), Four::set1 (exponent));

        for (int r = 0; r < 4; ++r)
        {
            const __m256 gain = _mm256_or_ps (_mm256_and_ps (below.v[r], one), _mm256_andnot_ps (below.v[r], g.v[r]));
            _mm256_storeu_ps (x[v + r], _mm256_mul_ps (gain, _mm256_loadu_ps (x[v + r])));
        }
    }

    for (; v < count; ++v)
    {
        const __m256 level = _mm256_loadu_ps (e[v]);
        const __m256 below = _mm256_cmp_ps (level, t, _CMP_LT_OS);

        if (_mm256_movemask_ps (below) != 0xff)
        {
            const __m256 g = Maths::pow (_mm256_mul_ps (level, tInv), k);
            const __m256 gain = _mm256_or_ps (_mm256_and_ps (below, one), _mm256_andnot_ps (below, g));
            _mm256_storeu_ps (x[v], _mm256_mul_ps (gain, _mm256_loadu_ps (x[v])));
        }
    }
}

void saturate (float* samples, int n, float drive, float mix) noexcept
{
    const __m256 d = _mm256_set1_ps (drive), m = _mm256_set1_ps (mix);
    const auto shape = [&] (__m256 x)
    { return _mm256_add_ps (x, _mm256_mul_ps (m, _mm256_sub_ps (Maths::tanh (_mm256_mul_ps (d, x)), x))); };

    int i = 0;

    for (; i + 32 <= n; i += 32)
    {
        const auto x = load4 (samples + i);
        const auto shaped = Four::add (x, Four::mul (Four::set1 (mix), Four::sub (Maths4::tanh (Four::mul (Four::set1 (drive), x)), x)));
        store4 (samples + i, shaped);
    }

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
    return stereo ? &reverbGroups<true> : &reverbGroups<false>;
}
} // namespace WideKernels
