// The de-esser, the saturation and the width stage, each driven on its own.
#include <gtest/gtest.h>

#include "ProcessorTestAccess.h"
#include "ProcessorTestHelpers.h"

using namespace testhelpers;
using Access = QuenfieldProcessorTestAccess;

namespace
{
struct StageFixture : testing::Test
{
    // Each stage is driven on its own through the test-access class, so preparing at 48 kHz with
    // 512-sample blocks is all the setup needed; the width delay length checked below depends on
    // this sample rate.
    void SetUp() override  { p.prepareToPlay (48000.0, 512); }
    QuenfieldAudioProcessor p;
};

// Returns the lowest output-to-input ratio on one channel, skipping samples whose input magnitude
// is at most 1e-3, where near-zero crossings would make the ratio meaningless. It starts at 1, so
// a stage that never cuts reports exactly 1.
float smallestGain (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int channel)
{
    float smallest = 1.0f;

    for (int i = 0; i < in.getNumSamples(); ++i)
        if (std::abs (in.getSample (channel, i)) > 1e-3f)
            smallest = juce::jmin (smallest, out.getSample (channel, i) / in.getSample (channel, i));

    return smallest;
}
} // namespace

TEST_F (StageFixture, DeEsserAtItsFloorAmountDoesNothing)
{
    // At 0.01 an 8 kHz sine must come out identical and the envelope must stay at exactly 0; one
    // step up, at 0.02, the envelope already moves.
    setParam (p, "deEssAmount", 0.01f);
    auto buffer = makeSine (2, 4800, 48000.0, 8000.0, 0.9f);
    const auto input = buffer;
    Access::processDeEsser (p, buffer);
    EXPECT_TRUE (identical (buffer, input));
    EXPECT_EQ (Access::deEssEnvelope (p), 0.0f);

    setParam (p, "deEssAmount", 0.02f);
    Access::processDeEsser (p, buffer);
    EXPECT_GT (Access::deEssEnvelope (p), 0.0f);
}

TEST_F (StageFixture, DeEsserLeavesQuietSibilanceAloneAndNeverCutsBelowItsFloor)
{
    setParam (p, "deEssAmount", 100.0f);

    // High-passed level stays under the detector threshold: gain exactly 1.
    auto quiet = makeSine (2, 4800, 48000.0, 9000.0, 0.025f);
    const auto quietInput = quiet;
    Access::processDeEsser (p, quiet);
    EXPECT_TRUE (identical (quiet, quietInput));

    // Loud sibilance drives the gain down to its floor of 0.35 and no further.
    auto loud = makeSine (2, 4800, 48000.0, 9000.0, 0.9f);
    const auto loudInput = loud;
    Access::processDeEsser (p, loud);
    // Each channel is checked on its own and both must bottom out at 0.35, within 1e-4.
    EXPECT_NEAR (smallestGain (loud, loudInput, 0), 0.35f, 1e-4f);
    EXPECT_NEAR (smallestGain (loud, loudInput, 1), 0.35f, 1e-4f);
}

TEST_F (StageFixture, DeEsserOnMonoAttenuatesItsOnlyChannel)
{
    setParam (p, "deEssAmount", 100.0f);
    auto buffer = makeSine (1, 4800, 48000.0, 9000.0, 0.9f);
    const auto input = buffer;
    Access::processDeEsser (p, buffer);
    EXPECT_NEAR (smallestGain (buffer, input, 0), 0.35f, 1e-4f);
}

TEST_F (StageFixture, SaturationIsSilentAtDefaultsAndNearlySquareWhenDriven)
{
    // Three channels of a full-scale 100 Hz sine must pass through unchanged at default settings.
    auto buffer = makeSine (3, 4800, 48000.0, 100.0, 1.0f);
    const auto input = buffer;
    Access::processSaturation (p, buffer);
    EXPECT_TRUE (identical (buffer, input));

    setParams (p, { { "satDrive", 24.0f }, { "satMix", 100.0f } });
    Access::processSaturation (p, buffer);

    // Driven at 24 with 100% mix, each channel stays within 1 in magnitude, and more than 3840 of
    // its 4800 samples exceed 0.9, which means nearly square.
    for (int ch = 0; ch < 3; ++ch) // every channel, not only the first two
    {
        EXPECT_LE (buffer.getMagnitude (ch, 0, 4800), 1.0f);
        int flat = 0;
        for (int i = 0; i < 4800; ++i)
            flat += std::abs (buffer.getSample (ch, i)) > 0.9f ? 1 : 0;
        EXPECT_GT (flat, 4800 * 8 / 10) << ch;
    }
}

TEST_F (StageFixture, WidthNarrowsToMidAndLeavesUnityAlone)
{
    auto buffer = makeSine (2, 512, 48000.0, 300.0, 0.5f);
    // The right channel is -0.3 times the left, so the pair holds both mid and side; at default
    // width the output must match within 1e-6.
    buffer.applyGain (1, 0, 512, -0.3f);
    const auto input = buffer;

    Access::processWidth (p, buffer);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_NEAR (buffer.getSample (0, i), input.getSample (0, i), 1e-6f);
        ASSERT_NEAR (buffer.getSample (1, i), input.getSample (1, i), 1e-6f);
    }

    // At width 0 both channels become (L + R) / 2; with L = 0.5 and R = -0.15 each becomes 0.175.
    setParam (p, "width", 0.0f);
    buffer = input;
    Access::processWidth (p, buffer);
    for (int i = 0; i < 512; ++i)
    {
        const float mid = (input.getSample (0, i) + input.getSample (1, i)) * 0.5f;
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), mid);
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), mid);
    }
}

TEST_F (StageFixture, FullWideningAddsTheDelayedMidDifference)
{
    setParam (p, "width", 200.0f);
    const int delay = Access::widthDelayLength (p);
    // 576 = 0.012 s × 48000 samples per second.
    ASSERT_EQ (delay, 576); // 12 ms at 48 kHz

    // Both channels carry the same sine, so the input is pure mid with no side at all.
    auto buffer = makeSine (2, 2048, 48000.0, 220.0, 0.5f);
    const auto input = buffer;
    Access::processWidth (p, buffer);

    for (int i = 0; i < 2048; ++i)
    {
        const float mid = input.getSample (0, i);
        // Until the delay has filled, the delayed mid is 0, so d = 0.35·mid, L = 1.35·0.85·mid =
        // 1.1475·mid and R = 0.65·0.85·mid = 0.5525·mid.
        const float old = i < delay ? 0.0f : input.getSample (0, i - delay);
        const float d = (mid - old) * 0.35f;
        ASSERT_NEAR (buffer.getSample (0, i), (mid + d) * 0.85f, 1e-6f) << i;
        ASSERT_NEAR (buffer.getSample (1, i), (mid - d) * 0.85f, 1e-6f) << i;
    }
}

TEST_F (StageFixture, WidthLeavesMonoAlone)
{
    setParam (p, "width", 200.0f);
    auto buffer = makeSine (1, 512, 48000.0, 220.0, 0.5f);
    const auto input = buffer;
    Access::processWidth (p, buffer);
    // A single channel has no side to widen, so even at 200% it must pass through identical.
    EXPECT_TRUE (identical (buffer, input));
}

TEST_F (StageFixture, ReverbSettingsFollowTheMixAndDamping)
{
    setParams (p, { { "reverbSize", 40.0f }, { "reverbDamping", 70.0f }, { "reverbMix", 100.0f } });
    Access::updateReverb (p);

    const auto& params = Access::reverbParams (p);
    // The percentages become fractions (40 gives 0.4, 70 gives 0.7), width stays 1 and freeze
    // stays off; a 100% mix gives wet 0.45 and dry 0.65, not 1 and 0.
    EXPECT_FLOAT_EQ (params.roomSize, 0.4f);
    EXPECT_FLOAT_EQ (params.damping, 0.7f);
    EXPECT_FLOAT_EQ (params.width, 1.0f);
    EXPECT_FLOAT_EQ (params.wetLevel, 0.45f);
    EXPECT_FLOAT_EQ (params.dryLevel, 0.65f);
    EXPECT_FLOAT_EQ (params.freezeMode, 0.0f);
}
