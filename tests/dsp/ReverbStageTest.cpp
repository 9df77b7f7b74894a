/*
 * Checks that ReverbStage maps percent settings onto the reverb's parameters: size 40 and damping
 * 70 become 0.4 and 0.7, width stays 1, freeze stays off, and a 100 % mix yields wet 0.45 with dry
 * 0.65.
 */
#include <gtest/gtest.h>

#include "dsp/ReverbStage.h"
#include "processor/Parameters.h"

TEST (ReverbStage, SettingsFollowSizeDampingAndMix)
{
    ReverbStage reverb;
    reverb.prepare ({ 48000.0, 512, 2 });

    auto settings = Parameters::defaultSettings();
    settings.reverbSize = 40.0f;
    settings.reverbDamping = 70.0f;
    settings.reverbMix = 100.0f;
    reverb.update (settings);

    const auto& params = reverb.getParameters();
    EXPECT_FLOAT_EQ (params.roomSize, 0.4f);
    EXPECT_FLOAT_EQ (params.damping, 0.7f);
    EXPECT_FLOAT_EQ (params.width, 1.0f);
    EXPECT_FLOAT_EQ (params.wetLevel, 0.45f);
    EXPECT_FLOAT_EQ (params.dryLevel, 0.65f);
    EXPECT_FLOAT_EQ (params.freezeMode, 0.0f);
}
