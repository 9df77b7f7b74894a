// The two-lane biquad cascade against the framework's filters: six designs in series per channel,
// random block lengths, coefficients redesigned between blocks (state kept), signals that decay
// into the range where the framework snaps its state to zero, and mono blocks in between, which
// must leave the second channel's state alone. Results must be identical.
#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include "dsp/StereoBiquadCascade.h"
#include "dsp/ExactlyEqual.h"

namespace
{
using Design = std::array<float, 6>;
using Array = juce::dsp::IIR::ArrayCoefficients<float>;

// The tone section's six designs, with random settings.
std::array<Design, 6> randomDesigns (juce::Random& random, double sampleRate)
{
    // Now and then a band at 0 dB, which passes its input through exactly.
    const auto gain = [&random]
    { return random.nextInt (3) == 0 ? 1.0f : juce::Decibels::decibelsToGain (random.nextFloat() * 36.0f - 18.0f); };
    const auto nyquistSafe = [sampleRate] (float f) { return juce::jmin (f, (float) (sampleRate * 0.49)); };

    return { Array::makeHighPass (sampleRate, nyquistSafe (20.0f + random.nextFloat() * 480.0f)),
             Array::makeLowPass (sampleRate, nyquistSafe (4000.0f + random.nextFloat() * 16000.0f)),
             Array::makeLowShelf (sampleRate, 120.0f, 0.707f, gain()),
             Array::makePeakFilter (sampleRate, 2500.0f, 0.9f, gain()),
             Array::makeHighShelf (sampleRate, nyquistSafe (6500.0f), 0.707f, gain()),
             Array::makeHighShelf (sampleRate, nyquistSafe (12000.0f), 0.707f, gain()) };
}

TEST (StereoBiquadCascadeTest, MatchesTheFrameworkFiltersExactly)
{
    for (const double sampleRate : { 8000.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        juce::Random random ((juce::int64) sampleRate);

        std::array<std::array<juce::dsp::IIR::Filter<float>, 6>, 2> reference;
        StereoBiquadCascade<6> cascade;

        juce::AudioBuffer<float> expected (2, 700), actual (2, 700);
        long differing = 0;

        for (int block = 0; block < 300; ++block)
        {
            if (block % 7 == 0)
            {
                const auto designs = randomDesigns (random, sampleRate);

                for (int f = 0; f < 6; ++f)
                {
                    cascade.setCoefficients (f, designs[(size_t) f]);
                    for (auto& channel : reference)
                        channel[(size_t) f].coefficients = new juce::dsp::IIR::Coefficients<float> (designs[(size_t) f]);
                }
            }

            const int length = 1 + random.nextInt (700);
            const int channels = block % 5 == 4 ? 1 : 2;
            // Every third stretch fades to nothing, down where the state is snapped to zero.
            const float level = (block / 10) % 3 == 2 ? 1.0e-9f * (float) (block % 10) : 0.7f;

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                    expected.setSample (ch, i, level * (random.nextFloat() * 2.0f - 1.0f));

            actual.makeCopyOf (expected, true);

            for (int ch = 0; ch < channels; ++ch)
            {
                float* data[] = { expected.getWritePointer (ch) };
                juce::dsp::AudioBlock<float> channelBlock (data, 1, (size_t) length);
                for (auto& filter : reference[(size_t) ch])
                    filter.process (juce::dsp::ProcessContextReplacing<float> (channelBlock));
            }

            cascade.process (actual.getArrayOfWritePointers(), channels, length);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                    differing += exactlyEqual (expected.getSample (ch, i), actual.getSample (ch, i)) ? 0 : 1;
        }

        EXPECT_EQ (differing, 0);

        // The states agree too, the snapped ones included.
        for (int ch = 0; ch < 2; ++ch)
            for (int f = 0; f < 6; ++f)
            {
                const auto s = cascade.getState (f, ch);
                juce::dsp::IIR::Filter<float>& filter = reference[(size_t) ch][(size_t) f];
                float one = 0.0f;
                // The framework's state is private: read it back as the filter's response to a zero input.
                float* data[] = { &one };
                juce::dsp::AudioBlock<float> single (data, 1, 1);
                filter.process (juce::dsp::ProcessContextReplacing<float> (single));
                EXPECT_EQ (one, s[0]);
            }
    }
}
} // namespace
