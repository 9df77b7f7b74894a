#include <gtest/gtest.h>

#include "dsp/VocalChain.h"
#include "processor/Parameters.h"
#include "../processor/ProcessorTestHelpers.h"

TEST (VocalChain, ResetClearsTheStateOfEveryStage)
{
    // Every stage with state is audible: tone, compressor, de-esser, widening and a long reverb.
    auto settings = Parameters::defaultSettings();
    settings.lowGain = 9.0f;
    settings.compThresh = -40.0f;
    settings.deEssAmount = 80.0f;
    settings.width = 180.0f;
    settings.reverbSize = 90.0f;
    settings.reverbMix = 60.0f;

    // After a reset, the chain that heard loud noise must sound like one that heard silence.
    VocalChain heardNoise, heardSilence;
    juce::Random random (5);
    auto noise = testhelpers::makeConstant (2, 4800, 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4800; ++i)
            noise.setSample (ch, i, random.nextFloat() - 0.5f);
    auto silence = testhelpers::makeConstant (2, 4800, 0.0f);

    for (auto* chain : { &heardNoise, &heardSilence })
        chain->prepare (48000.0, 4800);

    heardNoise.process (noise, settings);
    heardSilence.process (silence, settings);
    heardNoise.reset();

    auto a = testhelpers::makeSine (2, 4800, 48000.0, 7000.0, 0.5f), b = a;
    heardNoise.process (a, settings);
    heardSilence.process (b, settings);
    EXPECT_TRUE (testhelpers::identical (a, b));
}
