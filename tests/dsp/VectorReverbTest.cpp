// The vectorised reverb against the framework's own, sample for sample: same settings, the same
// parameter changes (so the same smoothing), random block lengths, mono and stereo, from 8 kHz to
// 192 kHz. Not one sample may differ.
#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include "dsp/VectorReverb.h"
#include "dsp/ExactlyEqual.h"
#include "dsp/WideKernels.h"

namespace
{
struct Case
{
    double sampleRate;
    int channels;
    bool wide; // the AVX encoding where the processor has it, else SSE2
};

// Without this, the test's listed name carries the struct's padding bytes, which differ from build
// to build.
void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, " << (c.channels == 1 ? "mono" : "stereo") << (c.wide ? ", wide" : ", SSE2");
}

juce::Reverb::Parameters randomParameters (juce::Random& random)
{
    juce::Reverb::Parameters p;
    p.roomSize = random.nextFloat();
    p.damping = random.nextFloat();
    p.wetLevel = random.nextFloat();
    p.dryLevel = random.nextFloat();
    p.width = random.nextFloat();
    // Freeze now and then: the combs then hold their content and the input is cut.
    p.freezeMode = random.nextInt (8) == 0 ? 1.0f : 0.0f;
    return p;
}

class VectorReverbTest : public testing::TestWithParam<Case> {};

TEST_P (VectorReverbTest, MatchesTheFrameworkReverbBitForBit)
{
    const auto [sampleRate, channels, wide] = GetParam();
    juce::Random random (42 + (int) sampleRate + channels);

    WideKernels::setEnabled (wide);
    juce::dsp::Reverb reference;
    VectorReverb reverb;
    WideKernels::setEnabled (true);
    reference.prepare ({ sampleRate, 2048, (juce::uint32) channels });
    reverb.setSampleRate (sampleRate);

    const int total = (int) (sampleRate * 3.0);
    juce::AudioBuffer<float> expected (channels, 1100), actual (channels, 1100);
    long differing = 0;
    int blockIndex = 0;

    for (int done = 0; done < total; ++blockIndex)
    {
        const int length = juce::jmin (total - done, 1 + random.nextInt (1100));

        if (blockIndex % 3 == 0)
        {
            const auto p = randomParameters (random);
            reference.setParameters (p);
            reverb.setParameters (p);
        }

        // Noise at about -12 dBFS with stretches of silence, so the tails decay to tiny values too.
        const bool silent = (blockIndex / 20) % 4 == 3;
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                expected.setSample (ch, i, silent ? 0.0f : 0.5f * (random.nextFloat() - 0.5f));

        actual.makeCopyOf (expected, true);

        juce::dsp::AudioBlock<float> block (expected.getArrayOfWritePointers(), (size_t) channels, (size_t) length);
        reference.process (juce::dsp::ProcessContextReplacing<float> (block));

        if (channels == 1)
            reverb.processMono (actual.getWritePointer (0), length);
        else
            reverb.processStereo (actual.getWritePointer (0), actual.getWritePointer (1), length);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                differing += exactlyEqual (expected.getSample (ch, i), actual.getSample (ch, i)) ? 0 : 1;

        done += length;

        if (blockIndex == 400)
        {
            reference.reset();
            reverb.reset();
        }
    }

    EXPECT_EQ (differing, 0);
}

INSTANTIATE_TEST_SUITE_P (RatesAndLayouts, VectorReverbTest,
                          testing::Values (Case { 8000.0, 1, true }, Case { 8000.0, 2, true }, Case { 44100.0, 2, false },
                                           Case { 48000.0, 1, false }, Case { 48000.0, 1, true }, Case { 48000.0, 2, false },
                                           Case { 48000.0, 2, true }, Case { 96000.0, 2, true },
                                           Case { 192000.0, 1, false }, Case { 192000.0, 2, true },
                                           // Lines of a few samples: they wrap every few steps, and
                                           // below 8 samples are run one sample at a time.
                                           Case { 2000.0, 2, false }, Case { 2000.0, 2, true },
                                           Case { 1000.0, 2, false }, Case { 300.0, 1, false }),
                          [] (const auto& testInfo)
                          {
                              return std::to_string ((int) testInfo.param.sampleRate) + "Hz_"
                                     + (testInfo.param.channels == 1 ? "mono" : "stereo")
                                     + (testInfo.param.wide ? "_wide" : "_sse2");
                          });
} // namespace
