#pragma once

// The reverb's work on four samples at once (see VectorReverb) with SSE2, as a template over a tag
// type that the file instantiating it defines for itself; WideKernels.cpp has an eight-lane
// version. Intrinsics only, no shared inline helper, so that nothing compiled for AVX can stand in
// for SSE2 code at link time.
#include <emmintrin.h>

#include <cstddef>

namespace ReverbGroup
{
inline constexpr int numCombs = 8, numAllPasses = 4, numChannels = 2;

// The delay lines and the combs' one-pole states. Each sample of a line is read at `position` from
// its pointer and the new one written in its place (a ring: the next read of that place is a line
// length later).
struct Lines
{
    float* comb[numChannels][numCombs] {};
    float* allPass[numChannels][numAllPasses] {};
    // Aligned for one eight-lane load per channel: an unaligned one is split in two halves.
    alignas (32) float combLast[numChannels][numCombs] {};
    int position[numChannels] {};
    float gain = 0.015f;
};

// The smoothed values for four samples: per-sample values broadcast to whole vectors for the
// combs, and per-sample lanes for the mix.
struct Ramps
{
    __m128 damp[4], oneMinusDamp[4], feedback[4];
    __m128 dry, wet1, wet2;
};

// Runs `numGroups` groups of four samples with the same ramps (constant values when there is more
// than one); every line has room for them from its pointer + position.
using Function = void (*) (Lines&, float* left, float* right, const Ramps&, int numGroups);

// Four samples of every line, each with four samples readable from its pointer + position.
template <typename Tag, bool stereo>
void step (Lines& lines, float* left, float* right, const Ramps& r) noexcept
{
    // The framework's denormal guard, (x + 0.1f) - 0.1f: it rounds x to a multiple of 2^-27.
    const __m128 tenth = _mm_set1_ps (0.1f);
    const auto undenormalise = [tenth] (__m128 x) { return _mm_sub_ps (_mm_add_ps (x, tenth), tenth); };

    constexpr int channels = stereo ? 2 : 1;
    constexpr int groups = channels * numCombs / 4;

    const __m128 inL = _mm_loadu_ps (left);
    const __m128 inR = stereo ? _mm_loadu_ps (right) : inL;
    const __m128 input = _mm_mul_ps (stereo ? _mm_add_ps (inL, inR) : inL, _mm_set1_ps (lines.gain));
    const __m128 in[4] = { _mm_shuffle_ps (input, input, 0x00), _mm_shuffle_ps (input, input, 0x55),
                           _mm_shuffle_ps (input, input, 0xaa), _mm_shuffle_ps (input, input, 0xff) };

    // Groups of four combs: (channel 0, combs 0-3), (channel 0, combs 4-7), then channel 1's.
    __m128 sum[(size_t) channels];
    __m128 cols[(size_t) groups][4], last[(size_t) groups];

    for (int c = 0; c < channels; ++c)
    {
        sum[c] = _mm_setzero_ps();

        for (int half = 0; half < 2; ++half)
        {
            const int g = c * 2 + half;
            float* const* comb = lines.comb[c] + half * 4;
            const int p = lines.position[c];

            // Each comb's next four outputs, written at least four samples ago; summed in the
            // framework's order, comb 0 first.
            for (int k = 0; k < 4; ++k)
            {
                cols[g][k] = _mm_loadu_ps (comb[k] + p);
                sum[c] = _mm_add_ps (sum[c], cols[g][k]);
            }

            _MM_TRANSPOSE4_PS (cols[g][0], cols[g][1], cols[g][2], cols[g][3]);
            last[g] = _mm_load_ps (lines.combLast[c] + half * 4);
        }
    }

    // The one-pole recursions, four combs per vector, one sample after another; the groups are
    // independent and interleaved, so their chains of dependent steps overlap.
    for (int t = 0; t < 4; ++t)
        for (int g = 0; g < groups; ++g)
        {
            last[g] = undenormalise (_mm_add_ps (_mm_mul_ps (cols[g][t], r.oneMinusDamp[t]), _mm_mul_ps (last[g], r.damp[t])));
            cols[g][t] = undenormalise (_mm_add_ps (in[t], _mm_mul_ps (last[g], r.feedback[t])));
        }

    for (int c = 0; c < channels; ++c)
    {
        const int p = lines.position[c];

        for (int half = 0; half < 2; ++half)
        {
            const int g = c * 2 + half;
            _mm_store_ps (lines.combLast[c] + half * 4, last[g]);
            _MM_TRANSPOSE4_PS (cols[g][0], cols[g][1], cols[g][2], cols[g][3]);

            for (int k = 0; k < 4; ++k)
                _mm_storeu_ps (lines.comb[c][half * 4 + k] + p, cols[g][k]);
        }

        for (int j = 0; j < numAllPasses; ++j)
        {
            float* line = lines.allPass[c][j];
            const __m128 buffered = _mm_loadu_ps (line + p);
            _mm_storeu_ps (line + p,
                           undenormalise (_mm_add_ps (sum[c], _mm_mul_ps (buffered, _mm_set1_ps (0.5f)))));
            sum[c] = _mm_sub_ps (buffered, sum[c]);
        }

        lines.position[c] = p + 4;
    }

    if constexpr (stereo)
    {
        _mm_storeu_ps (left, _mm_add_ps (_mm_add_ps (_mm_mul_ps (sum[0], r.wet1), _mm_mul_ps (sum[1], r.wet2)), _mm_mul_ps (inL, r.dry)));
        _mm_storeu_ps (right, _mm_add_ps (_mm_add_ps (_mm_mul_ps (sum[1], r.wet1), _mm_mul_ps (sum[0], r.wet2)), _mm_mul_ps (inR, r.dry)));
    }
    else
    {
        _mm_storeu_ps (left, _mm_add_ps (_mm_mul_ps (sum[0], r.wet1), _mm_mul_ps (inL, r.dry)));
    }
}

template <typename Tag, bool stereo>
void process (Lines& lines, float* left, float* right, const Ramps& r, int numGroups) noexcept
{
    for (int g = 0; g < numGroups; ++g)
        step<Tag, stereo> (lines, left + 4 * g, stereo ? right + 4 * g : nullptr, r);
}
} // namespace ReverbGroup
