/*
 * Runs Saturation over a three-channel, full-scale 100 Hz sine. At default settings the samples
 * must come back bit for bit; at 24 dB drive with full mix the output must stay within ±1 and
 * exceed 0.9 in magnitude on more than 80 % of samples.
 */
#include <gtest/gtest.h>

#include "dsp/Saturation.h"
#include "processor/Parameters.h"
#include "../processor/ProcessorTestHelpers.h"

TEST (Saturation, IsSilentAtDefaultsAndNearlySquareWhenDriven)
{
    Saturation saturation;
    auto settings = Parameters::defaultSettings();
    auto buffer = testhelpers::makeSine (3, 4800, 48000.0, 100.0, 1.0f);
    const auto input = buffer;

    saturation.update (settings);
    saturation.process (juce::dsp::AudioBlock<float> (buffer));
    EXPECT_TRUE (testhelpers::identical (buffer, input));

    settings.satDrive = 24.0f;
    settings.satMix = 100.0f;
    saturation.update (settings);
    saturation.process (juce::dsp::AudioBlock<float> (buffer));

    for (int ch = 0; ch < 3; ++ch) // every channel, not only the first two
    {
        EXPECT_LE (buffer.getMagnitude (ch, 0, 4800), 1.0f);
        int flat = 0;
        for (int i = 0; i < 4800; ++i)
            flat += std::abs (buffer.getSample (ch, i)) > 0.9f ? 1 : 0;
        // 4800 * 8 / 10 = 3840 of the 4800 samples must be near full scale.
        EXPECT_GT (flat, 4800 * 8 / 10) << ch;
    }
}
