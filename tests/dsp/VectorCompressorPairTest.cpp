// The compressor pair against two of the framework's compressors, each prepared for one channel:
// random settings changed between blocks, random block lengths, mono blocks in between.
#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include "dsp/VectorCompressorPair.h"
#include "dsp/ExactlyEqual.h"
#include "dsp/WideKernels.h"

namespace
{
struct Settings
{
    float threshold, ratio, attack, release;
};

// The SSE2 and the AVX2 gain law (where the processor has it) must give the same bits.
TEST (VectorCompressorPairTest, MatchesTheFrameworkCompressors)
{
    std::vector<float> outputs[2];

    for (const bool wide : { false, true })
    for (const double sampleRate : { 8000.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        SCOPED_TRACE (wide ? "AVX2 where available" : "SSE2");
        WideKernels::setEnabled (wide);
        juce::Random random ((juce::int64) sampleRate + 7);

        std::array<juce::dsp::Compressor<float>, 2> reference;
        VectorCompressorPair pair;

        for (auto& c : reference)
            c.prepare ({ sampleRate, 1024, 1 });
        pair.prepare (sampleRate);

        juce::AudioBuffer<float> expected (2, 1024), actual (2, 1024);
        float worst = 0.0f;
        long changedBelowThreshold = 0;

        for (int block = 0; block < 200; ++block)
        {
            if (block % 5 == 0)
            {
                // Every setting across its whole range; ratio 1 now and then.
                const Settings s { -60.0f * random.nextFloat(), random.nextInt (6) == 0 ? 1.0f : 1.0f + 19.0f * random.nextFloat(),
                                   0.1f + 99.9f * random.nextFloat(), 5.0f + 495.0f * random.nextFloat() };
                for (auto& c : reference)
                {
                    c.setThreshold (s.threshold);
                    c.setRatio (s.ratio);
                    c.setAttack (s.attack);
                    c.setRelease (s.release);
                }
                pair.setThreshold (s.threshold);
                pair.setRatio (s.ratio);
                pair.setAttack (s.attack);
                pair.setRelease (s.release);
            }

            const int length = 1 + random.nextInt (1024);
            const int channels = block % 6 == 5 ? 1 : 2;
            const float level = std::pow (10.0f, -3.0f * random.nextFloat());

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                    expected.setSample (ch, i, level * std::sin ((float) i * 0.05f * (float) (ch + 1)) * random.nextFloat());

            actual.makeCopyOf (expected, true);
            const juce::AudioBuffer<float> input (expected);

            for (int ch = 0; ch < channels; ++ch)
            {
                float* data[] = { expected.getWritePointer (ch) };
                juce::dsp::AudioBlock<float> channelBlock (data, 1, (size_t) length);
                reference[(size_t) ch].process (juce::dsp::ProcessContextReplacing<float> (channelBlock));
            }

            pair.process (actual.getArrayOfWritePointers(), channels, length);

            for (int ch = 0; ch < channels; ++ch)
                outputs[wide ? 1 : 0].insert (outputs[wide ? 1 : 0].end(), actual.getReadPointer (ch), actual.getReadPointer (ch) + length);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                {
                    const float e = expected.getSample (ch, i), a = actual.getSample (ch, i);
                    const float in = input.getSample (ch, i);

                    // Where the framework leaves a sample alone, so must the pair (gain exactly 1).
                    if (exactlyEqual (e, in))
                        changedBelowThreshold += exactlyEqual (a, in) ? 0 : 1;
                    else if (! exactlyEqual (in, 0.0f))
                        worst = juce::jmax (worst, std::abs (a - e) / std::abs (in));
                }
        }

        EXPECT_EQ (changedBelowThreshold, 0);
        // The gain law's error relative to the input sample: a few units in the last place.
        EXPECT_LT (worst, 1.0e-6f);
        RecordProperty ("worstRelativeGainError" + std::to_string ((int) sampleRate), std::to_string (worst));
    }

    WideKernels::setEnabled (true);
    EXPECT_TRUE (outputs[0] == outputs[1]);
}
} // namespace
