#include <gtest/gtest.h>

#include "dsp/StereoWidth.h"
#include "processor/Parameters.h"
#include "../processor/ProcessorTestHelpers.h"

using testhelpers::makeSine;

namespace
{
struct StereoWidthFixture : testing::Test
{
    void SetUp() override  { width.prepare ({ 48000.0, 512, 2 }); }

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
    ASSERT_EQ (delay, 576); // 12 ms at 48 kHz

    auto buffer = makeSine (2, 2048, 48000.0, 220.0, 0.5f);
    const auto input = buffer;
    run (buffer, 200.0f);

    for (int i = 0; i < 2048; ++i)
    {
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
    run (buffer, 200.0f);
    EXPECT_TRUE (testhelpers::identical (buffer, input));
}
