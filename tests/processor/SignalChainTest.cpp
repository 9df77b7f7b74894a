// The chain as a whole: gain stages, section switches, channel handling and metering.
#include <gtest/gtest.h>

#include "ProcessorTestAccess.h"
#include "ProcessorTestHelpers.h"

using namespace testhelpers;

namespace
{
constexpr double sampleRate = 48000.0;

// Fixture that prepares the processor at 48 kHz with 512-sample blocks before each test.
struct PreparedProcessor : testing::Test
{
    void SetUp() override  { p.prepareToPlay (sampleRate, 512); }
    // Runs the helper's 20 blocks of stereo silence on the fixture's processor.
    void settle()          { testhelpers::settle (p); }

    QuenfieldAudioProcessor p;
};
} // namespace

TEST_F (PreparedProcessor, InputGainRampsLinearlyOverTwentyMilliseconds)
{
    // All four sections are bypassed, so the output is the input times the gain stages alone.
    bypassSections (p, true, true, true, true);
    setParam (p, "inputGain", -48.0f);
    // Settling at -48 dB first makes the jump that follows cover the full 96 dB span.
    settle();

    setParam (p, "inputGain", 48.0f);
    auto buffer = makeConstant (2, 2048, 1.0f);
    process (p, buffer);

    const float from = juce::Decibels::decibelsToGain (-48.0f), to = juce::Decibels::decibelsToGain (48.0f);
    // 0.02 × 48000 = 960 samples.
    const int rampLength = (int) (0.02 * sampleRate);

    // Sample i is expected at from + (to − from) × (i + 1) / 960, so the ramp reaches the target
    // on its last sample: sample 0 takes one step, sample 959 the whole span.
    for (int i : { 0, 239, 479, 719, rampLength - 1 })
        EXPECT_NEAR (buffer.getSample (0, i), from + (to - from) * (float) (i + 1) / (float) rampLength, to * 1e-4f) << i;

    // From sample 960 on, the gain holds at the target; channel 1 is checked to show that the ramp
    // applies to both channels.
    for (int i : { rampLength, 2047 })
        EXPECT_FLOAT_EQ (buffer.getSample (1, i), to);
}

TEST_F (PreparedProcessor, BypassingTheCompressorDropsItsMakeupInTheSameBlock)
{
    // Only the compressor is left on.
    bypassSections (p, true, false, true, true);
    setParams (p, { { "compThresh", 0.0f }, { "compMakeup", 12.0f } }); // quiet input: no compression
    settle();

    auto before = makeConstant (2, 512, 0.1f);
    process (p, before);
    const float makeup = juce::Decibels::decibelsToGain (12.0f);
    // 12 dB is a gain of about 3.98, so the steady output is near 0.398.
    EXPECT_NEAR (before.getSample (0, 511), 0.1f * makeup, 1e-5f);

    setParam (p, "compBypass", 1.0f);
    auto after = makeConstant (2, 2048, 0.1f);
    process (p, after);

    // The first sample after the bypass is already below full makeup: the drop starts at once
    // instead of waiting for a block.
    EXPECT_LT (after.getSample (0, 0), 0.1f * makeup - 1e-4f); // ramping down from the first sample
    // By the end of 2048 samples the output equals the input.
    EXPECT_NEAR (after.getSample (0, 2047), 0.1f, 1e-6f);
}

TEST (SpaceStage, ReverbLiftsTheDrySignalBySixDecibelsAtMixZeroInMonoAndStereo)
{
    for (int channels : { 1, 2 })
    {
        QuenfieldAudioProcessor p;
        bypassSections (p, true, true, true, false);
        // Here the switches are set before prepareToPlay, and each channel count gets a fresh
        // processor.
        p.prepareToPlay (sampleRate, 512);
        settle (p, channels);

        auto buffer = makeSine (channels, 512, sampleRate, 1000.0, 0.25f);
        const auto input = buffer;
        process (p, buffer);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (buffer.getSample (ch, i), 2.0f * input.getSample (ch, i), 1e-5f) << channels << ":" << i;

        setParam (p, "spaceBypass", 1.0f);
        buffer = input;
        process (p, buffer);
        // With space bypassed, the output is bit-identical to the input.
        EXPECT_TRUE (identical (buffer, input)) << channels;
    }
}

TEST_F (PreparedProcessor, MonoRunsTheSameStagesAsEachStereoChannel)
{
    // Every per-channel stage on, space off (width needs two channels, reverb differs by design).
    setParams (p, { { "lowGain", 4.0f }, { "compThresh", -30.0f }, { "deEssAmount", 80.0f },
                    { "satDrive", 12.0f }, { "satMix", 50.0f }, { "spaceBypass", 1.0f } });

    QuenfieldAudioProcessor mono;
    setParams (mono, { { "lowGain", 4.0f }, { "compThresh", -30.0f }, { "deEssAmount", 80.0f },
                       { "satDrive", 12.0f }, { "satMix", 50.0f }, { "spaceBypass", 1.0f } });
    mono.prepareToPlay (sampleRate, 512);
    // Each processor is settled with its own channel count.
    settle();
    testhelpers::settle (mono, 1);

    for (int block = 0; block < 8; ++block)
    {
        // A loud 7 kHz tone sits near the de-esser's 6 kHz default; startSample keeps the sine
        // continuous across blocks.
        auto stereoBuffer = makeSine (2, 512, sampleRate, 7000.0, 0.7f, block * 512);
        auto monoBuffer = makeSine (1, 512, sampleRate, 7000.0, 0.7f, block * 512);
        process (p, stereoBuffer);
        process (mono, monoBuffer);

        // Exact equality: mono must produce the same floats as the left channel of stereo, not
        // merely close ones.
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (monoBuffer.getSample (0, i), stereoBuffer.getSample (0, i)) << block << ":" << i;

        // With one channel, the right meters must mirror the left.
        EXPECT_EQ (mono.inputLevelL.load(), mono.inputLevelR.load());
        EXPECT_EQ (mono.outputLevelL.load(), mono.outputLevelR.load());
    }
}

TEST_F (PreparedProcessor, MeterBallisticsRiseAndDecayPerBlock)
{
    bypassSections (p, true, true, true, true);
    settle(); // silence keeps the meters at 0 while the gain stages fade in

    // Each full-scale block moves the level 55% of the way to the peak: 0 + 0.55 × 1 = 0.55, then
    // 0.55 + 0.55 × 0.45 = 0.7975, then 0.7975 + 0.55 × 0.2025 = 0.908875.
    for (float expected : { 0.55f, 0.7975f, 0.908875f })
    {
        auto buffer = makeConstant (2, 512, 1.0f);
        process (p, buffer);
        EXPECT_FLOAT_EQ (p.inputLevelL.load(), expected);
        EXPECT_FLOAT_EQ (p.inputLevelR.load(), expected);
        EXPECT_FLOAT_EQ (p.outputLevelL.load(), expected);
    }

    // The level keeps falling even when the block's peak is only a little lower.
    auto quieter = makeConstant (2, 512, 0.9f);
    process (p, quieter);
    // A peak of 0.9 under the current 0.908875 multiplies the level by 0.92, giving about 0.836,
    // which is below the new peak itself.
    EXPECT_FLOAT_EQ (p.inputLevelL.load(), 0.908875f * 0.92f);

    auto louderRight = makeConstant (2, 512, 0.0f);
    juce::FloatVectorOperations::fill (louderRight.getWritePointer (1), 1.0f, 512);
    // Meters are per channel: the left keeps decaying on silence while the right rises on its
    // full-scale signal.
    process (p, louderRight);
    EXPECT_FLOAT_EQ (p.inputLevelL.load(), 0.908875f * 0.92f * 0.92f);
    EXPECT_GT (p.inputLevelR.load(), 0.908875f);
}

TEST_F (PreparedProcessor, LevelsAreFiniteWithEverySectionAudible)
{
    // The values of the factory preset "Wide".
    setParams (p, { { "hpfFreq", 85 }, { "lpfFreq", 19000 }, { "lowGain", -0.5f }, { "midGain", 0.8f },
                    { "highGain", 1.5f }, { "airGain", 2 }, { "compThresh", -20 }, { "compRatio", 3.2f },
                    { "compAttack", 10 }, { "compRelease", 80 }, { "compMakeup", 3 }, { "deEssFreq", 6500 },
                    { "deEssAmount", 22 }, { "satDrive", 4 }, { "satMix", 18 }, { "width", 140 },
                    { "reverbSize", 20 }, { "reverbDamping", 36 }, { "reverbMix", 10 } });

    // Fifty blocks, about half a second, with every section on; a single non-finite sample fails
    // the test at once.
    for (int block = 0; block < 50; ++block)
    {
        auto buffer = makeSine (2, 512, sampleRate, 440.0, 0.8f, block * 512);
        process (p, buffer);
        ASSERT_TRUE (allFinite (buffer));
    }

    // The meter must show real output, neither silence nor a runaway level.
    EXPECT_GT (p.outputLevelL.load(), 0.1f);
    EXPECT_LT (p.outputLevelL.load(), 4.0f);
}
