// The vectorised exp, log and tanh against the C library over dense sweeps of their ranges, and
// the saturator against its formula with std::tanh.
#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/TanhSaturator.h"
#include "dsp/ExactlyEqual.h"
#include "dsp/VectorMaths.h"
#include "dsp/WideKernels.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
std::int32_t bitsOf (float x)
{
    std::int32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

float fromBits (std::int32_t b)
{
    float x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}

// Units in the last place between two floats of the same sign.
long ulps (float a, float b)
{
    if (exactlyEqual (a, b))
        return 0;
    return std::labs ((long) bitsOf (a) - (long) bitsOf (b));
}

// Largest error in ulps over every stride-th float from `from` to `to` (same sign).
long worstUlps (float from, float to, int stride, __m128 (*vectorFn) (__m128), float (*reference) (float))
{
    long worst = 0;
    alignas (16) float in[4], out[4];

    for (std::int32_t b = bitsOf (from); b <= bitsOf (to); b += 4 * stride)
    {
        for (int k = 0; k < 4; ++k)
            in[k] = fromBits (std::min (b + k * stride, bitsOf (to)));

        _mm_store_ps (out, vectorFn (_mm_load_ps (in)));

        for (int k = 0; k < 4; ++k)
            worst = std::max (worst, ulps (out[k], reference (in[k])));
    }

    return worst;
}

TEST (VectorMathsTest, StayWithinAFewUlpsOfTheCLibrary)
{
    const struct
    {
        const char* name;
        float from, to;
        __m128 (*fn) (__m128);
        float (*reference) (float);
        long bound;
    } cases[] = {
        // tanh from the smallest normal to where it rounds to 1, then on into saturation.
        { "tanh", 1.17549435e-38f, 12.0f, VectorMaths::tanh, [] (float x) { return std::tanh (x); }, 2 },
        { "exp", 1.0e-30f, 88.0f, VectorMaths::exp, [] (float x) { return std::exp (x); }, 2 },
        { "exp-", 1.0e-30f, 87.0f, [] (__m128 x) { return VectorMaths::exp (_mm_xor_ps (x, _mm_set1_ps (-0.0f))); },
          [] (float x) { return std::exp (-x); }, 2 },
        { "log", 1.17549435e-38f, 3.0e38f, VectorMaths::log, [] (float x) { return std::log (x); }, 2 },
    };

    for (const auto& c : cases)
    {
        const long worst = worstUlps (c.from, c.to, 997, c.fn, c.reference);
        EXPECT_LE (worst, c.bound) << c.name;
        RecordProperty (c.name, (int) worst);
    }

    // Odd symmetry and the exact zero.
    alignas (16) float x[4] = { -0.3f, -2.0f, -40.0f, 0.0f }, y[4];
    _mm_store_ps (y, VectorMaths::tanh (_mm_load_ps (x)));
    for (int k = 0; k < 3; ++k)
        EXPECT_LE (ulps (-y[k], std::tanh (-x[k])), 2);
    EXPECT_EQ (y[3], 0.0f);
}

TEST (VectorMathsTest, SaturatorBlendsTheShapedSignal)
{
    std::vector<float> outputs[2];

    // SSE2, then AVX2 where the processor has it: within rounding of the formula, and the same bits.
    for (const bool wide : { false, true })
    {
        WideKernels::setEnabled (wide);
        juce::Random random (5);
        std::vector<float> samples (1003), expected (1003);

        for (const auto& [drive, mix] : { std::pair { 1.58f, 0.18f }, std::pair { 15.85f, 1.0f }, std::pair { 1.01f, 0.0003f } })
        {
            for (size_t i = 0; i < samples.size(); ++i)
            {
                samples[i] = 2.0f * (random.nextFloat() - 0.5f);
                expected[i] = samples[i] + mix * (std::tanh (drive * samples[i]) - samples[i]);
            }

            TanhSaturator::process (samples.data(), (int) samples.size(), drive, mix);

            for (size_t i = 0; i < samples.size(); ++i)
                ASSERT_NEAR (samples[i], expected[i], 4.0e-7f) << i;

            outputs[wide ? 1 : 0].insert (outputs[wide ? 1 : 0].end(), samples.begin(), samples.end());
        }
    }

    WideKernels::setEnabled (true);
    EXPECT_TRUE (outputs[0] == outputs[1]);
}
} // namespace
