// The tone section and the compressors as the processor runs them.
#include <gtest/gtest.h>

#include "ProcessorTestAccess.h"
#include "ProcessorTestHelpers.h"
#include "dsp/DspTestAccess.h"

#include <limits>

using namespace testhelpers;
using Access = QuenfieldProcessorTestAccess;

namespace
{
// The coefficients of the six tone bands and the de-esser's detector, as the chain uses them.
std::array<std::array<float, 5>, 7> snapshot (QuenfieldAudioProcessor& p)
{
    const auto& chain = Access::chain (p);
    const auto& tone = VocalChainTestAccess::tone (chain);
    std::array<std::array<float, 5>, 7> result;

    for (int band = 0; band < ToneEqualiser::numBands; ++band)
        result[(size_t) band] = tone.getCoefficients ((ToneEqualiser::Band) band);

    result[6] = VocalChainTestAccess::deEsser (chain).getDetectorCoefficients();
    return result;
}

// A second-order section is stable when both poles lie inside the unit circle.
bool isStable (const std::array<float, 5>& c)
{
    const float a1 = c[3], a2 = c[4];
    return std::abs (a2) < 1.0f && std::abs (a1) < 1.0f + a2;
}
} // namespace

TEST (ToneEqualiser, BypassedSectionFollowsParametersAndKeepsItsState)
{
    // Processor a runs the tone section over blocks 1 and 3; b also sees block 2 while bypassed.
    QuenfieldAudioProcessor a, b;

    for (auto* p : { &a, &b })
    {
        bypassSections (*p, false, true, true, true);
        setParams (*p, { { "hpfFreq", 200.0f }, { "lowGain", 9.0f } });
        p->prepareToPlay (48000.0, 512);
        settle (*p);
    }

    auto block1a = makeSine (2, 512, 48000.0, 150.0, 0.5f), block1b = block1a;
    process (a, block1a);
    process (b, block1b);

    setParam (b, "toneBypass", 1.0f);
    setParam (b, "midGain", -6.0f);
    auto block2 = makeSine (2, 512, 48000.0, 3000.0, 0.5f, 512);
    process (b, block2);
    EXPECT_EQ (snapshot (a)[3] == snapshot (b)[3], false); // the coefficients followed while bypassed

    setParam (b, "toneBypass", 0.0f);
    setParam (a, "midGain", -6.0f);
    auto block3a = makeSine (2, 512, 48000.0, 150.0, 0.5f, 1024), block3b = block3a;
    process (a, block3a);
    process (b, block3b);

    EXPECT_TRUE (identical (block3a, block3b));
}

TEST (ToneEqualiser, StaysStableAndFiniteAtLowAndHighSampleRates)
{
    // Corners at and beyond half the sample rate must not blow the filters up.
    for (double rate : { 8000.0, 22050.0, 44100.0, 192000.0 })
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channel(s)");
            QuenfieldAudioProcessor p;
            setParams (p, { { "hpfFreq", 500.0f }, { "lpfFreq", 20000.0f }, { "airGain", 18.0f },
                            { "highGain", 18.0f }, { "deEssFreq", 10000.0f }, { "deEssAmount", 100.0f } });
            p.prepareToPlay (rate, 480);
            settle (p, channels, 1); // designs the filters

            for (const auto& c : snapshot (p))
                EXPECT_TRUE (isStable (c));

            float loudest = 0.0f;

            for (int block = 0; block < 40; ++block)
            {
                auto buffer = makeSine (channels, 480, rate, rate * 0.37, 0.9f, block * 480);
                process (p, buffer);
                ASSERT_TRUE (allFinite (buffer));
                loudest = juce::jmax (loudest, buffer.getMagnitude (0, 480));
            }

            EXPECT_LT (loudest, 60.0f);
        }
}

TEST (Compressor, RatioOneAndSignalsBelowThresholdPassUnchanged)
{
    for (const auto& [threshold, ratio, amplitude] : { std::tuple { -40.0f, 1.0f, 0.9f },
                                                       std::tuple { -6.0f, 20.0f, 0.25f },
                                                       std::tuple { 0.0f, 20.0f, 0.99f } })
    {
        QuenfieldAudioProcessor p;
        bypassSections (p, true, false, true, true);
        setParams (p, { { "compThresh", threshold }, { "compRatio", ratio } });
        p.prepareToPlay (48000.0, 512);
        settle (p);

        auto buffer = makeSine (2, 4096, 48000.0, 200.0, amplitude);
        const auto input = buffer;
        process (p, buffer);

        for (int i = 0; i < 4096; ++i)
            ASSERT_FLOAT_EQ (buffer.getSample (0, i), input.getSample (0, i)) << threshold << " dB, " << i;
    }
}

TEST (Compressor, LoudSignalIsReducedByItsOwnChannelsDetector)
{
    QuenfieldAudioProcessor p;
    bypassSections (p, true, false, true, true);
    setParams (p, { { "compThresh", -20.0f }, { "compRatio", 4.0f }, { "compAttack", 1.0f } });
    p.prepareToPlay (48000.0, 4800);
    settle (p);

    // Left loud, right quiet: no stereo linking, so the right channel is untouched.
    auto buffer = makeSine (2, 4800, 48000.0, 200.0, 0.05f);
    buffer.applyGain (0, 0, 4800, 20.0f);
    const auto input = buffer;
    process (p, buffer);

    // Steady state: about 20 dB over the threshold at 4:1 leaves about 15 dB of reduction.
    const float reductionDb = juce::Decibels::gainToDecibels (buffer.getMagnitude (0, 2400, 2400)
                                                              / input.getMagnitude (0, 2400, 2400));
    EXPECT_NEAR (reductionDb, -15.0f, 1.0f);

    for (int i = 0; i < 4800; ++i)
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), input.getSample (1, i));
}

//==============================================================================
namespace
{
// Blocks of a steady tone; each block's largest reduction goes to the processor's published peaks.
void playTone (QuenfieldAudioProcessor& p, int channels, double frequency, float left, float right, int blocks)
{
    for (int b = 0; b < blocks; ++b)
    {
        auto buffer = makeSine (channels, 480, 48000.0, frequency, left, b * 480);
        if (channels > 1)
            buffer.applyGain (1, 0, 480, right / left);
        process (p, buffer);
    }
}
} // namespace

TEST (GainReduction, CompressorReportsItsStaticCurveForEachChannel)
{
    // The detector of a steady tone settles on its peak: reduction (1 - 1/ratio) x dB over threshold.
    const auto expected = [] (float threshold, float ratio, float amplitude)
    {
        return std::max (0.0f, (1.0f - 1.0f / ratio) * (juce::Decibels::gainToDecibels (amplitude) - threshold));
    };

    const struct { int channels; float threshold, ratio, left, right; } cases[] = {
        { 2, -20.0f, 4.0f,  0.5f, 0.05f },   // 14 dB over on the left: 10.5 dB; right 6 dB over: 4.5 dB
        { 2, -30.0f, 2.0f,  0.25f, 0.8f },
        { 2, -10.0f, 20.0f, 0.9f, 0.2f },    // right below the threshold: none
        { 2, -40.0f, 1.0f,  0.9f, 0.9f },    // ratio 1 never reduces
        { 1, -24.0f, 3.0f,  0.7f, 0.7f },    // mono: both figures are the one channel's
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " ch, " << c.threshold << " dB, " << c.ratio << ":1");
        QuenfieldAudioProcessor p;
        bypassSections (p, true, false, true, true);
        setParams (p, { { "compThresh", c.threshold }, { "compRatio", c.ratio }, { "compAttack", 0.1f }, { "compRelease", 500.0f } });
        p.prepareToPlay (48000.0, 480);

        playTone (p, c.channels, 200.0, c.left, c.right, 50);
        p.compressorReductionL.take();
        p.compressorReductionR.take();
        playTone (p, c.channels, 200.0, c.left, c.right, 10);

        EXPECT_NEAR (p.compressorReductionL.take(), expected (c.threshold, c.ratio, c.left), 0.5f);
        EXPECT_NEAR (p.compressorReductionR.take(), expected (c.threshold, c.ratio, c.right), 0.5f);
        EXPECT_FLOAT_EQ (p.deEsserReduction.take(), 0.0f); // character bypassed
    }
}

TEST (GainReduction, DeEsserRisesWithSibilantEnergyAndIgnoresTheVoiceBelow)
{
    QuenfieldAudioProcessor p;
    bypassSections (p, true, true, false, true);
    setParams (p, { { "deEssFreq", 6000.0f }, { "deEssAmount", 100.0f }, { "satDrive", 0.0f } });
    p.prepareToPlay (48000.0, 480);

    const auto reductionFor = [&p] (double frequency, float amplitude)
    {
        playTone (p, 2, frequency, amplitude, amplitude, 40);
        p.deEsserReduction.take();
        playTone (p, 2, frequency, amplitude, amplitude, 5);
        return p.deEsserReduction.take();
    };

    EXPECT_FLOAT_EQ (reductionFor (200.0, 0.9f), 0.0f);

    float previous = 0.0f;
    for (const float amplitude : { 0.05f, 0.07f, 0.1f, 0.5f })
    {
        const float reduction = reductionFor (8000.0, amplitude);
        EXPECT_GT (reduction, previous) << amplitude;
        previous = reduction;
    }

    // The gain floor of 0.35: never more than about 9.1 dB.
    EXPECT_NEAR (previous, -juce::Decibels::gainToDecibels (0.35f), 0.01f);
}

TEST (GainReduction, BypassedSectionsReportNoneAndNothingIsLostBetweenTwoReadings)
{
    QuenfieldAudioProcessor p;
    setParams (p, { { "compThresh", -30.0f }, { "compRatio", 4.0f }, { "deEssFreq", 3000.0f }, { "deEssAmount", 80.0f } });
    p.prepareToPlay (48000.0, 480);
    playTone (p, 2, 5000.0, 0.8f, 0.8f, 20);

    // One loud block between two readings, quiet ones after it: the reading still holds its peak.
    p.compressorReductionL.take();
    p.deEsserReduction.take();
    playTone (p, 2, 5000.0, 0.8f, 0.8f, 1);
    const float loudBlock = p.compressorReductionL.peek();
    playTone (p, 2, 5000.0, 0.001f, 0.001f, 10);
    EXPECT_GT (loudBlock, 10.0f);
    EXPECT_FLOAT_EQ (p.compressorReductionL.take(), loudBlock);
    EXPECT_GT (p.deEsserReduction.take(), 1.0f);

    // Bypassed, the same tone leaves every figure at 0.
    bypassSections (p, false, true, true, false);
    playTone (p, 2, 5000.0, 0.8f, 0.8f, 1);
    p.compressorReductionL.take();
    p.compressorReductionR.take();
    p.deEsserReduction.take();
    playTone (p, 2, 5000.0, 0.8f, 0.8f, 5);

    EXPECT_FLOAT_EQ (p.compressorReductionL.take(), 0.0f);
    EXPECT_FLOAT_EQ (p.compressorReductionR.take(), 0.0f);
    EXPECT_FLOAT_EQ (p.deEsserReduction.take(), 0.0f);

    // Bad input, back in, reports a number.
    bypassSections (p, false, false, false, false);
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f })
    {
        auto buffer = makeConstant (2, 480, bad);
        process (p, buffer);

        for (auto* peak : { &p.compressorReductionL, &p.compressorReductionR, &p.deEsserReduction })
        {
            const float figure = peak->take();
            EXPECT_TRUE (std::isfinite (figure) && figure >= 0.0f) << bad << ": " << figure;
        }
    }
}
