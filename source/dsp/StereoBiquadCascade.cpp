#include "StereoBiquadCascade.h"

#include "ExactlyEqual.h"
#include "SseMaths.h"
#include "StageHelpers.h"

#include <type_traits>

template <int NumFilters>
StereoBiquadCascade<NumFilters>::StereoBiquadCascade() noexcept
{
    for (int f = 0; f < NumFilters; ++f)
        setNormalisedCoefficients (f, { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f });
}

template <int NumFilters>
void StereoBiquadCascade<NumFilters>::setCoefficients (int filter, const std::array<float, 6>& design) noexcept
{
    setNormalisedCoefficients (filter, StageHelpers::normaliseDesign (design));
}

template <int NumFilters>
void StereoBiquadCascade<NumFilters>::setNormalisedCoefficients (int filter, const std::array<float, 5>& c) noexcept
{
    for (int k = 0; k < 5; ++k)
        for (int lane = 0; lane < 4; ++lane)
            coefficients[filter][k][lane] = c[(size_t) k];
}

template <int NumFilters>
void StereoBiquadCascade<NumFilters>::reset() noexcept
{
    for (auto& filterState : state)
        for (auto& s : filterState)
            for (auto& lane : s)
                lane = 0.0f;
}

template <int NumFilters>
std::array<float, 5> StereoBiquadCascade<NumFilters>::getCoefficients (int filter) const noexcept
{
    return { coefficients[filter][0][0], coefficients[filter][1][0], coefficients[filter][2][0],
             coefficients[filter][3][0], coefficients[filter][4][0] };
}

template <int NumFilters>
std::array<float, 2> StereoBiquadCascade<NumFilters>::getState (int filter, int channel) const noexcept
{
    return { state[filter][0][channel], state[filter][1][channel] };
}

namespace
{
struct Biquad
{
    __m128 b0, b1, b2, a1, a2;
};

// The framework's transposed direct form II step, in its order of operations.
inline __m128 step (const Biquad& c, __m128 input, __m128& s1, __m128& s2) noexcept
{
    using namespace sse;
    const __m128 output = add (mul (input, c.b0), s1);
    s1 = add (sub (mul (input, c.b1), mul (output, c.a1)), s2);
    s2 = sub (mul (input, c.b2), mul (output, c.a2));
    return output;
}
} // namespace

namespace
{
// Runs `count` filters (coefficients and states given by pointer) over a block, two filters per
// vector: lanes 0 and 1 hold one filter's left and right channel, lanes 2 and 3 the next filter's.
// The second filter of a pair runs one sample behind the first, on the output the first gave one
// step earlier, so every filter sees exactly the sequence it would see in a plain cascade. The
// first and last steps of a block leave the filters that have no sample yet, or none left, alone.
template <int Pairs>
void runPaired (const float (*const* coefficients)[4], float (*const* states)[4], int count, float* left,
                float* right, int lanes, int numSamples) noexcept
{
    using namespace sse;
    constexpr int slots = 2 * Pairs;
    constexpr int skew = slots - 1;

    Biquad c[(size_t) Pairs];
    __m128 s1[(size_t) Pairs], s2[(size_t) Pairs], out[(size_t) Pairs];

    // A slot without a filter passes its input through (b0 = 1, everything else 0).
    alignas (16) static constexpr float passThrough[5][4] = { { 1, 1, 1, 1 }, {}, {}, {}, {} };
    alignas (16) static constexpr float cleared[2][4] = {};
    const auto coefficientsOf = [&] (int f) { return f < count ? coefficients[f] : passThrough; };
    const auto stateOf = [&] (int f) -> const float (*)[4] { return f < count ? states[f] : cleared; };
    // Lanes 0 and 1 from the first array, 2 and 3 from the second.
    const auto halves = [] (const float* low, const float* high)
    { return _mm_movelh_ps (_mm_load_ps (low), _mm_load_ps (high)); };

    for (int p = 0; p < Pairs; ++p)
    {
        const auto* k0 = coefficientsOf (2 * p);
        const auto* k1 = coefficientsOf (2 * p + 1);
        c[p] = { halves (k0[0], k1[0]), halves (k0[1], k1[1]), halves (k0[2], k1[2]), halves (k0[3], k1[3]), halves (k0[4], k1[4]) };
        s1[p] = halves (stateOf (2 * p)[0], stateOf (2 * p + 1)[0]);
        s2[p] = halves (stateOf (2 * p)[1], stateOf (2 * p + 1)[1]);
        out[p] = _mm_setzero_ps();
    }

    // Each lane's filter number, for the first and last steps of the block.
    __m128i filterOfLane[(size_t) Pairs];
    for (int p = 0; p < Pairs; ++p)
        filterOfLane[p] = _mm_setr_epi32 (2 * p, 2 * p, 2 * p + 1, 2 * p + 1);

    const auto advance = [&] (int j, auto masked)
    {
        const __m128 x = j < numSamples ? _mm_unpacklo_ps (_mm_load_ss (left + j), _mm_load_ss (right + j)) : _mm_setzero_ps();
        __m128 in[(size_t) Pairs];
        in[0] = _mm_movelh_ps (x, out[0]);
        for (int p = 1; p < Pairs; ++p)
            in[p] = _mm_shuffle_ps (out[p - 1], out[p], _MM_SHUFFLE (1, 0, 3, 2));

        for (int p = 0; p < Pairs; ++p)
        {
            if constexpr (decltype (masked)::value)
            {
                // Filter f works on sample j - f, if there is one: j - n < f <= j.
                const __m128i f = filterOfLane[p];
                const __m128i afterStart = _mm_cmpgt_epi32 (_mm_set1_epi32 (j + 1), f);
                const __m128i beforeEnd = _mm_cmpgt_epi32 (f, _mm_set1_epi32 (j - numSamples));
                const __m128 mask = _mm_castsi128_ps (_mm_and_si128 (afterStart, beforeEnd));
                __m128 n1 = s1[p], n2 = s2[p];
                out[p] = step (c[p], in[p], n1, n2);
                s1[p] = select (mask, n1, s1[p]);
                s2[p] = select (mask, n2, s2[p]);
            }
            else
            {
                out[p] = step (c[p], in[p], s1[p], s2[p]);
            }
        }

        // The last slot's output is sample j - skew.
        if (const int o = j - skew; o >= 0 && o < numSamples)
        {
            const __m128 y = out[Pairs - 1];
            _mm_store_ss (right + o, _mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 3, 3, 3)));
            _mm_store_ss (left + o, _mm_movehl_ps (y, y));
        }
    };

    const int total = numSamples + skew;
    const int steady = numSamples;   // from skew up to here every filter has a sample
    int j = 0;

    for (; j < skew && j < total; ++j)
        advance (j, std::true_type {});

    for (; j < steady; ++j)
        advance (j, std::false_type {});

    for (; j < total; ++j)
        advance (j, std::true_type {});

    // The framework's snap of tiny state values, at the end of the block.
    for (int f = 0; f < count; ++f)
    {
        alignas (16) float v1[4], v2[4];
        _mm_store_ps (v1, s1[f / 2]);
        _mm_store_ps (v2, s2[f / 2]);

        for (int lane = 0; lane < lanes; ++lane)
        {
            states[f][0][lane] = sse::snapToZero (v1[(f % 2) * 2 + lane]);
            states[f][1][lane] = sse::snapToZero (v2[(f % 2) * 2 + lane]);
        }
    }
}
} // namespace

template <int NumFilters>
bool StereoBiquadCascade<NumFilters>::passesThrough (int f, int lanes) const noexcept
{
    const auto& c = coefficients[f];

    if (! (exactlyEqual (c[0][0], 1.0f) && exactlyEqual (c[1][0], c[3][0]) && exactlyEqual (c[2][0], c[4][0])))
        return false;

    for (int lane = 0; lane < lanes; ++lane)
        if (! exactlyEqual (state[f][0][lane], 0.0f) || ! exactlyEqual (state[f][1][lane], 0.0f))
            return false;

    return true;
}

template <int NumFilters>
void StereoBiquadCascade<NumFilters>::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    const int lanes = numChannels > 1 ? 2 : 1;

    // A filter with b0 = 1, b1 = a1, b2 = a2 (a band at 0 dB) and a clear state gives out its
    // input exactly and its state stays 0: it is left out.
    const float (*coefficientsInUse[(size_t) NumFilters])[4];
    float (*statesInUse[(size_t) NumFilters])[4];
    int count = 0;

    for (int f = 0; f < NumFilters; ++f)
    {
        if (! passesThrough (f, lanes))
        {
            coefficientsInUse[count] = coefficients[f];
            statesInUse[count] = state[f];
            ++count;
        }
    }

    float* left = channels[0];
    // A mono block runs the left channel in both lanes and keeps only lane 0.
    float* right = numChannels > 1 ? channels[1] : channels[0];

    switch ((count + 1) / 2)
    {
        case 1: runPaired<1> (coefficientsInUse, statesInUse, count, left, right, lanes, numSamples); break;
        case 2: runPaired<2> (coefficientsInUse, statesInUse, count, left, right, lanes, numSamples); break;
        case 3: runPaired<3> (coefficientsInUse, statesInUse, count, left, right, lanes, numSamples); break;
        default: break;
    }
}

template class StereoBiquadCascade<6>;
