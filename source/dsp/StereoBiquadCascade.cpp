#include "StereoBiquadCascade.h"

#include "SseMaths.h"

template <int NumFilters>
StereoBiquadCascade<NumFilters>::StereoBiquadCascade() noexcept
{
    for (int f = 0; f < NumFilters; ++f)
        setNormalisedCoefficients (f, { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f });
}

template <int NumFilters>
void StereoBiquadCascade<NumFilters>::setCoefficients (int filter, const std::array<float, 6>& design) noexcept
{
    // As the framework's coefficient object stores a design: each value times 1 / a0.
    const float a0 = design[3];
    const float a0Inv = a0 != 0.0f ? 1.0f / a0 : 0.0f;
    setNormalisedCoefficients (filter, { design[0] * a0Inv, design[1] * a0Inv, design[2] * a0Inv,
                                         design[4] * a0Inv, design[5] * a0Inv });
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
// Runs `count` filters (their coefficients and states given by pointer) over a block.
template <int Count>
void runFilters (const float (*const* coefficients)[4], float (*const* states)[4], float* left, float* right,
                 int lanes, int numSamples) noexcept
{
    Biquad c[(size_t) Count];
    __m128 s1[(size_t) Count], s2[(size_t) Count];

    for (int f = 0; f < Count; ++f)
    {
        c[f] = { _mm_load_ps (coefficients[f][0]), _mm_load_ps (coefficients[f][1]), _mm_load_ps (coefficients[f][2]),
                 _mm_load_ps (coefficients[f][3]), _mm_load_ps (coefficients[f][4]) };
        s1[f] = _mm_load_ps (states[f][0]);
        s2[f] = _mm_load_ps (states[f][1]);
    }

    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        const __m128 l = _mm_loadu_ps (left + i), r = _mm_loadu_ps (right + i);
        const __m128 lo = _mm_unpacklo_ps (l, r), hi = _mm_unpackhi_ps (l, r);
        __m128 x[4] = { lo, _mm_movehl_ps (lo, lo), hi, _mm_movehl_ps (hi, hi) };

        for (int t = 0; t < 4; ++t)
            for (int f = 0; f < Count; ++f)
                x[t] = step (c[f], x[t], s1[f], s2[f]);

        const __m128 a = _mm_movelh_ps (x[0], x[1]), b = _mm_movelh_ps (x[2], x[3]);
        _mm_storeu_ps (right + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
        _mm_storeu_ps (left + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
    }

    for (; i < numSamples; ++i)
    {
        __m128 x = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));

        for (int f = 0; f < Count; ++f)
            x = step (c[f], x, s1[f], s2[f]);

        _mm_store_ss (right + i, _mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1)));
        _mm_store_ss (left + i, x);
    }

    // The framework's snap of tiny state values, at the end of the block.
    for (int f = 0; f < Count; ++f)
    {
        alignas (16) float v1[4], v2[4];
        _mm_store_ps (v1, s1[f]);
        _mm_store_ps (v2, s2[f]);

        for (int lane = 0; lane < lanes; ++lane)
        {
            states[f][0][lane] = sse::snapToZero (v1[lane]);
            states[f][1][lane] = sse::snapToZero (v2[lane]);
        }
    }
}
} // namespace

template <int NumFilters>
bool StereoBiquadCascade<NumFilters>::passesThrough (int f, int lanes) const noexcept
{
    const auto& c = coefficients[f];

    if (! (c[0][0] == 1.0f && c[1][0] == c[3][0] && c[2][0] == c[4][0]))
        return false;

    for (int lane = 0; lane < lanes; ++lane)
        if (state[f][0][lane] != 0.0f || state[f][1][lane] != 0.0f)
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

    switch (count)
    {
        case 1: runFilters<1> (coefficientsInUse, statesInUse, left, right, lanes, numSamples); break;
        case 2: runFilters<2> (coefficientsInUse, statesInUse, left, right, lanes, numSamples); break;
        case 3: runFilters<3> (coefficientsInUse, statesInUse, left, right, lanes, numSamples); break;
        case 4: runFilters<4> (coefficientsInUse, statesInUse, left, right, lanes, numSamples); break;
        case 5: runFilters<5> (coefficientsInUse, statesInUse, left, right, lanes, numSamples); break;
        case 6: runFilters<6> (coefficientsInUse, statesInUse, left, right, lanes, numSamples); break;
        default: break;
    }
}

template class StereoBiquadCascade<1>;
template class StereoBiquadCascade<6>;
