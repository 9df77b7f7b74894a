// The one-pass compressor and de-esser against the two kernels run one after the other: the same
// bits in the samples, the states and the readings, over random settings and every kind of block
// length.
#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include "dsp/ExactlyEqual.h"
#include "dsp/DynamicsPass.h"
#include "dsp/WideKernels.h"

namespace
{
// One set of the two stages. The test runs two of these in lockstep, one through the fused pass
// and one through each stage separately.
struct Kernels
{
    VectorCompressorPair compressors;
    LinkedDeEsser deEsser;
};

TEST (DynamicsPassTest, MatchesTheKernelsOneAfterTheOther)
{
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    // The block lengths below are picked around 256, so a different chunk size would make them
    // miss the boundaries they target.
    static_assert (LinkedDeEsser::chunkSize == 256, "the lengths below are chosen around it");

    for (const bool wide : { false, true })
    for (const double sampleRate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        SCOPED_TRACE (wide ? "AVX2 where available" : "SSE2");
        // The flag selects the kernels for everything processed until it is set again, so both
        // paths are covered.
        WideKernels::setEnabled (wide);
        // A seed per rate and path makes each run reproducible while giving each combination its
        // own settings and noise.
        juce::Random random ((juce::int64) sampleRate + (wide ? 1 : 0));

        Kernels one, apart;
        for (auto* k : { &one, &apart })
        {
            k->compressors.prepare (sampleRate);
            // Attack and release coefficients are exp(-1/(seconds * rate)) for 1.5 ms and 80 ms.
            // At 44.1 kHz the attack spans about 66 samples.
            k->deEsser.setTimeCoefficients (std::exp (-1.0f / (0.0015f * (float) sampleRate)),
                                            std::exp (-1.0f / (0.08f * (float) sampleRate)));
        }

        juce::AudioBuffer<float> expected (2, 1100), actual (2, 1100);
        // Lengths around the pass's chunks (8), its de-esser lag (16) and the de-esser's chunks (256).
        const int lengths[] = { 1, 2, 7, 8, 9, 15, 16, 17, 24, 31, 33, 64, 255, 256, 257, 511, 512, 513, 1100 };

        for (int block = 0; block < 120; ++block)
        {
            SCOPED_TRACE (block);

            // Every sixth block both sets get the same new random settings, so their states must
            // stay identical across each change.
            if (block % 6 == 0)
            {
                const float threshold = -40.0f * random.nextFloat(), ratio = 1.0f + 9.0f * random.nextFloat();
                const float attack = 0.1f + 50.0f * random.nextFloat(), release = 5.0f + 300.0f * random.nextFloat();
                const auto detector = Design::makeHighPass (sampleRate, 3000.0f + 7000.0f * random.nextFloat());

                for (auto* k : { &one, &apart })
                {
                    k->compressors.setThreshold (threshold);
                    k->compressors.setRatio (ratio);
                    k->compressors.setAttack (attack);
                    k->compressors.setRelease (release);
                    k->deEsser.setDetector (detector);
                }
            }

            // The first 19 blocks take the listed lengths in order. Later blocks take a random
            // length from 1 to 1100, the buffers' size.
            const int length = block < (int) std::size (lengths) ? lengths[block] : 1 + random.nextInt (1100);
            const float amount = 100.0f * random.nextFloat();

            // A low tone with bursts of hiss, at levels from quiet to loud, and now and then silence.
            const float level = block % 11 == 10 ? 0.0f : std::pow (10.0f, -2.0f * random.nextFloat());
            // Hiss alternates every two blocks between loud and nearly none, so the envelope
            // crosses the threshold in both directions.
            const float hiss = (block / 2) % 2 == 0 ? 0.5f : 0.02f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    expected.setSample (ch, i, level * (0.5f * std::sin ((float) i * 0.02f * (float) (ch + 1)) + hiss * (random.nextFloat() - 0.5f)));

            // The fused pass gets an exact copy of the same input, and the true flag keeps the
            // buffer's allocation.
            actual.makeCopyOf (expected, true);

            float* channels[] = { expected.getWritePointer (0), expected.getWritePointer (1) };
            apart.compressors.process (channels, 2, length);
            apart.deEsser.process (channels, 2, length, amount);

            DynamicsPass::process (one.compressors, one.deEsser, actual.getWritePointer (0), actual.getWritePointer (1),
                                   length, amount);

            long differing = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    differing += exactlyEqual (expected.getSample (ch, i), actual.getSample (ch, i)) ? 0 : 1;

            // Exact bit equality is required, not a tolerance, so any reordering of the arithmetic
            // fails.
            ASSERT_EQ (differing, 0);

            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (one.compressors.getReductionDecibels (ch), apart.compressors.getReductionDecibels (ch));

            // The readings must match as well, so the envelope and reduction values reflect
            // identical states after each block.
            ASSERT_EQ (one.deEsser.getEnvelope(), apart.deEsser.getEnvelope());
            ASSERT_EQ (one.deEsser.getReductionDecibels(), apart.deEsser.getReductionDecibels());
        }
    }

    // Leaves the wide kernels enabled for whatever runs next.
    WideKernels::setEnabled (true);
}
} // namespace
