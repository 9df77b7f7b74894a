// The de-esser kernel against a plain version of the same algorithm built from the framework's
// filter: high-passed copy per chunk, mean magnitude, one envelope, one gain for both channels.
#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include "dsp/LinkedDeEsser.h"
#include "dsp/ExactlyEqual.h"

namespace
{
// A direct rewrite of the kernel's algorithm on framework filters. Its slope scale of 35,
// threshold of 0.03 and gain floor of 0.35 must match the kernel's for exact equality.
struct PlainDeEsser
{
    std::array<juce::dsp::IIR::Filter<float>, 2> detector;
    float envelope = 0.0f, attack = 0.0f, release = 0.0f;

    void process (juce::AudioBuffer<float>& buffer, int n, int numSamples, float amount)
    {
        // At amount 100 the slope is 35. An envelope of 0.1 then has an excess of 0.07 and a gain
        // of 1 / (1 + 2.45), about 0.29, which is clamped up to 0.35.
        const float slope = amount / 100.0f * 35.0f;
        const float invN = 1.0f / (float) n;
        constexpr int chunk = LinkedDeEsser::chunkSize;
        // A stack copy of one chunk per channel feeds the detector, while the audio itself is only
        // scaled.
        float detected[2][chunk];

        for (int start = 0; start < numSamples; start += chunk)
        {
            const int len = juce::jmin (chunk, numSamples - start);

            // Each channel has its own detector filter, and a mono block uses only the first.
            for (int j = 0; j < n; ++j)
            {
                std::copy_n (buffer.getReadPointer (j, start), len, detected[j]);
                float* channels[] = { detected[j] };
                juce::dsp::AudioBlock<float> block (channels, 1, (size_t) len);
                detector[(size_t) j].process (juce::dsp::ProcessContextReplacing<float> (block));
            }

            for (int i = 0; i < len; ++i)
            {
                float s = std::abs (detected[0][i]);
                if (n > 1)
                    s += std::abs (detected[1][i]);
                // Average over the channels used: n = 1 keeps the value, n = 2 halves the sum.
                s *= invN;

                // The attack coefficient applies when the level is above the envelope, the release
                // coefficient otherwise.
                const float k = s > envelope ? attack : release;
                envelope = (1.0f - k) * s + k * envelope;

                const float excess = juce::jmax (envelope - 0.03f, 0.0f);
                const float g = juce::jlimit (0.35f, 1.0f, 1.0f / (1.0f + excess * slope));

                // One gain for all channels, so the balance between them is kept.
                for (int j = 0; j < n; ++j)
                    buffer.getWritePointer (j, start)[i] *= g;
            }
        }
    }
};

TEST (LinkedDeEsserTest, MatchesThePlainAlgorithmExactly)
{
    for (const double sampleRate : { 8000.0, 44100.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        juce::Random random ((juce::int64) sampleRate + 3);
        PlainDeEsser plain;
        LinkedDeEsser kernel;

        // A 1.5 ms attack at 8 kHz is 12 samples, giving a coefficient of exp(-1/12), about 0.92.
        const float attack = std::exp (-1.0f / (0.0015f * (float) sampleRate));
        const float release = std::exp (-1.0f / (0.08f * (float) sampleRate));
        plain.attack = attack;
        plain.release = release;
        kernel.setTimeCoefficients (attack, release);

        juce::AudioBuffer<float> expected (2, 1500), actual (2, 1500);
        long differing = 0;

        for (int block = 0; block < 150; ++block)
        {
            if (block % 10 == 0)
            {
                // The corner is capped at 0.49 of the rate, which at 8 kHz means 3920 Hz.
                const auto design = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
                    sampleRate, juce::jmin (3000.0f + 7000.0f * random.nextFloat(), (float) sampleRate * 0.49f));
                kernel.setDetector (design);
                // Each plain filter gets its own coefficient object, built from the same design.
                for (auto& f : plain.detector)
                    f.coefficients = new juce::dsp::IIR::Coefficients<float> (design);
            }

            const int length = 1 + random.nextInt (1500);
            // Every fourth block is mono.
            const int channels = block % 4 == 3 ? 1 : 2;
            // Every ninth block runs at the full amount.
            const float amount = block % 9 == 0 ? 100.0f : 100.0f * random.nextFloat();

            // Bursts of hiss over a low tone: the envelope rises past the threshold and falls back.
            const float hiss = (block / 3) % 2 == 0 ? 0.6f : 0.01f;
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                    expected.setSample (ch, i, 0.3f * std::sin ((float) i * 0.01f) + hiss * (random.nextFloat() - 0.5f));

            actual.makeCopyOf (expected, true);
            plain.process (expected, channels, length, amount);
            kernel.process (actual.getArrayOfWritePointers(), channels, length, amount);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                    differing += exactlyEqual (expected.getSample (ch, i), actual.getSample (ch, i)) ? 0 : 1;

            // The envelope is checked after every block, so any drift shows at once, even while
            // the samples still agree.
            ASSERT_EQ (kernel.getEnvelope(), plain.envelope);
        }

        // Sample differences are summed over all blocks, and there must be none.
        EXPECT_EQ (differing, 0);
    }
}
} // namespace
