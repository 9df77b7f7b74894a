/*
 * Tests StereoWidth against the arithmetic it must reproduce. At 0 % both channels collapse to the
 * mid, (L + R) / 2; at 100 % the signal passes unchanged. Above 100 % the stage adds k times the
 * difference between the current mid and the mid one delay length earlier to the left channel and
 * subtracts it from the right, then scales both by g. Mono buffers pass untouched. The last test
 * checks this bit for bit against a plain one-sample-at-a-time ring over many sample rates and
 * block lengths.
 */
#include <gtest/gtest.h>

#include "dsp/StereoWidth.h"
#include "processor/Parameters.h"
#include "../processor/ProcessorTestHelpers.h"

using testhelpers::makeSine;

namespace
{
struct StereoWidthFixture : testing::Test
{
    // Preparing at 48 kHz fixes the delay length that getDelayLength reports.
    void SetUp() override  { width.prepare ({ 48000.0, 512, 2 }); }

    // Each call changes only width in the shared settings, so every other parameter stays at its
    // default.
    void run (juce::AudioBuffer<float>& buffer, float percent)
    {
        settings.width = percent;
        width.update (settings);
        width.process (juce::dsp::AudioBlock<float> (buffer));
    }

    ChainSettings settings = Parameters::defaultSettings();
    StereoWidth width;
};
} // namespace

TEST_F (StereoWidthFixture, NarrowsToMidAndLeavesUnityAlone)
{
    auto buffer = makeSine (2, 512, 48000.0, 300.0, 0.5f);
    // Scales the right channel by -0.3 so the channels differ and the mid is not simply the input.
    buffer.applyGain (1, 0, 512, -0.3f);
    const auto input = buffer;

    run (buffer, 100.0f);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_NEAR (buffer.getSample (0, i), input.getSample (0, i), 1e-6f);
        ASSERT_NEAR (buffer.getSample (1, i), input.getSample (1, i), 1e-6f);
    }

    buffer = input;
    run (buffer, 0.0f);
    for (int i = 0; i < 512; ++i)
    {
        const float mid = (input.getSample (0, i) + input.getSample (1, i)) * 0.5f;
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), mid);
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), mid);
    }
}

TEST_F (StereoWidthFixture, FullWideningAddsTheDelayedMidDifference)
{
    const int delay = width.getDelayLength();
    // 0.012 s × 48000 = 576 samples.
    ASSERT_EQ (delay, 576); // 12 ms at 48 kHz

    auto buffer = makeSine (2, 2048, 48000.0, 220.0, 0.5f);
    const auto input = buffer;
    // At 200 %, e = (200 - 100) / 100 = 1, so k = 0.35 and g = 0.85, the constants used below.
    run (buffer, 200.0f);

    for (int i = 0; i < 2048; ++i)
    {
        // Both channels carry the same sine, so the mid equals the left sample; until the ring
        // fills, the delayed mid is 0.
        const float mid = input.getSample (0, i);
        const float old = i < delay ? 0.0f : input.getSample (0, i - delay);
        const float d = (mid - old) * 0.35f;
        ASSERT_NEAR (buffer.getSample (0, i), (mid + d) * 0.85f, 1e-6f) << i;
        ASSERT_NEAR (buffer.getSample (1, i), (mid - d) * 0.85f, 1e-6f) << i;
    }
}

TEST_F (StereoWidthFixture, LeavesMonoAlone)
{
    auto buffer = makeSine (1, 512, 48000.0, 220.0, 0.5f);
    const auto input = buffer;
    // A single channel has no side to widen, so even 200 % must leave it unchanged.
    run (buffer, 200.0f);
    EXPECT_TRUE (testhelpers::identical (buffer, input));
}

// The widening against a plain sample-at-a-time ring, bit for bit: ring lengths that are no
// multiple of four (and shorter than four), blocks of random lengths that end anywhere in it.
TEST (StereoWidth, WideningMatchesAPlainDelayLineExactly)
{
    for (const double sampleRate : { 44100.0, 48000.0, 8000.0, 300.0, 100.0 })
    {
        SCOPED_TRACE (sampleRate);
        StereoWidth width;
        width.prepare ({ sampleRate, 1024, 2 });
        // The reference ring takes its size from the stage itself, so both wrap at the same
        // sample.
        const int length = width.getDelayLength();
        std::vector<float> ring ((size_t) length, 0.0f);
        int position = 0;

        juce::Random random (7);
        ChainSettings settings = Parameters::defaultSettings();

        for (int block = 0; block < 60; ++block)
        {
            // Alternates ten blocks at 200 % with ten at 137 %; 137 % gives e = 0.37, k = 0.1295
            // and g = 0.9445.
            settings.width = block % 20 < 10 ? 200.0f : 137.0f;
            const float e = (settings.width - 100.0f) / 100.0f;
            const float k = 0.35f * e, g = 1.0f - 0.15f * e;
            const int n = 1 + random.nextInt (700);

            juce::AudioBuffer<float> buffer (2, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
            auto expected = buffer;

            for (int i = 0; i < n; ++i)
            {
                const float l = expected.getSample (0, i), r = expected.getSample (1, i);
                const float mid = (l + r) * 0.5f;
                // Reads the slot before overwriting it: it holds the mid from exactly length
                // samples ago.
                const float d = (mid - ring[(size_t) position]) * k;
                ring[(size_t) position] = mid;
                position = (position + 1) % length;
                expected.setSample (0, i, (l + d) * g);
                expected.setSample (1, i, (r - d) * g);
            }

            width.update (settings);
            width.process (juce::dsp::AudioBlock<float> (buffer));
            // Ring state carries over from block to block, so each block also checks how the
            // previous block ended.
            ASSERT_TRUE (testhelpers::identical (buffer, expected)) << "block " << block;
        }
    }
}
