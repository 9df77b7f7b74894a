// What each stage must do, stated from first principles rather than from the chain's constants:
// the golden reference copies those constants, so a wrong one would pass both. Every expected
// figure here is worked out by hand from the stage's definition.
#include <gtest/gtest.h>

#include "dsp/CompressorPair.h"
#include "dsp/DeEsser.h"
#include "dsp/LevelMeter.h"
#include "dsp/Saturation.h"
#include "dsp/StereoWidth.h"
#include "dsp/ToneEqualiser.h"
#include "processor/Parameters.h"

#include <cmath>
#include <functional>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

juce::AudioBuffer<float> stereo (int numSamples, const std::function<std::pair<float, float> (int)>& sample)
{
    juce::AudioBuffer<float> buffer (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto [l, r] = sample (i);
        buffer.setSample (0, i, l);
        buffer.setSample (1, i, r);
    }

    return buffer;
}

// Runs a stage over the buffer block by block, as the chain does.
template <typename Stage>
void run (Stage& stage, const ChainSettings& settings, juce::AudioBuffer<float>& buffer)
{
    stage.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    stage.update (settings);

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        stage.process (block.getSubBlock ((size_t) start, (size_t) juce::jmin (blockSize, buffer.getNumSamples() - start)));
    }
}

float fromDecibels (float dB)  { return std::pow (10.0f, dB / 20.0f); }
} // namespace

TEST (StageBehaviour, CompressorSettlesOnTheGainItsRatioGivesAboveThreshold)
{
    // A steady level 12 dB above a -18 dB threshold at 4:1 comes out 12 / 4 = 3 dB above it.
    auto settings = Parameters::defaultSettings();
    settings.compThresh = -18.0f;
    settings.compRatio = 4.0f;
    settings.compAttack = 1.0f;
    settings.compRelease = 50.0f;

    auto buffer = stereo ((int) sampleRate, [] (int) { return std::pair { fromDecibels (-6.0f), -fromDecibels (-6.0f) }; });
    CompressorPair compressor;
    run (compressor, settings, buffer);

    const int last = buffer.getNumSamples() - 1;
    EXPECT_NEAR (buffer.getSample (0, last), fromDecibels (-15.0f), 1e-4f);
    EXPECT_NEAR (buffer.getSample (1, last), -fromDecibels (-15.0f), 1e-4f);
}

TEST (StageBehaviour, SaturationBlendsTheDrivenTanhByItsMix)
{
    const struct { float driveDecibels, mixPercent; } cases[] = { { 6.0f, 100.0f }, { 12.0f, 25.0f }, { 3.0f, 60.0f } };

    for (const auto& c : cases)
    {
        auto settings = Parameters::defaultSettings();
        settings.satDrive = c.driveDecibels;
        settings.satMix = c.mixPercent;

        auto buffer = stereo (blockSize, [] (int i) { return std::pair { -1.0f + 2.0f * (float) i / blockSize, 0.3f }; });
        const auto input = buffer;
        Saturation saturation;
        run (saturation, settings, buffer);

        const double drive = std::pow (10.0, c.driveDecibels / 20.0), mix = c.mixPercent / 100.0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const double x = input.getSample (ch, i);
                ASSERT_NEAR (buffer.getSample (ch, i), (1.0 - mix) * x + mix * std::tanh (drive * x), 1e-5)
                    << c.driveDecibels << " dB, " << c.mixPercent << " %, sample " << i;
            }
    }
}

TEST (StageBehaviour, WidthNarrowsToTheMidAndLeavesAFullWidthSignalAlone)
{
    const auto signal = [] (int i) { return std::pair { std::sin (0.01f * (float) i), 0.4f * std::cos (0.037f * (float) i) }; };

    // L = -R has no mid: at 0 % nothing is left.
    auto sideOnly = stereo (blockSize, [&] (int i) { return std::pair { signal (i).first, -signal (i).first }; });
    auto settings = Parameters::defaultSettings();
    settings.width = 0.0f;
    StereoWidth narrow;
    run (narrow, settings, sideOnly);
    EXPECT_EQ (sideOnly.getMagnitude (0, blockSize), 0.0f);

    auto anything = stereo (blockSize, signal);
    const auto input = anything;
    settings.width = 100.0f;
    StereoWidth full;
    run (full, settings, anything);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (anything.getSample (ch, i), input.getSample (ch, i), 1e-6f) << ch << " " << i;
}

TEST (StageBehaviour, StagesKeepTheChannelsApart)
{
    // The left channel alone, loud enough to compress, de-ess and saturate: nothing may leak right.
    auto settings = Parameters::defaultSettings();
    settings.compThresh = -40.0f;
    settings.deEssAmount = 100.0f;
    settings.satDrive = 12.0f;
    settings.satMix = 100.0f;
    settings.highGain = 12.0f;

    const auto leftOnly = [] (int i) { return std::pair { 0.8f * std::sin (0.9f * (float) i), 0.0f }; };
    ToneEqualiser tone;
    CompressorPair compressor;
    DeEsser deEsser;
    Saturation saturation;
    StereoWidth width;   // at 100 %

    const std::pair<const char*, std::function<void (juce::AudioBuffer<float>&)>> stages[] = {
        { "tone", [&] (auto& b) { run (tone, settings, b); } },
        { "compressor", [&] (auto& b) { run (compressor, settings, b); } },
        { "de-esser", [&] (auto& b) { run (deEsser, settings, b); } },
        { "saturation", [&] (auto& b) { run (saturation, settings, b); } },
        { "width", [&] (auto& b) { run (width, settings, b); } },
    };

    for (const auto& [name, process] : stages)
    {
        auto buffer = stereo (4 * blockSize, leftOnly);
        process (buffer);
        EXPECT_GT (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 0.01f) << name;
        EXPECT_EQ (buffer.getMagnitude (1, 0, buffer.getNumSamples()), 0.0f) << name;
    }
}

// A fresh meter moves 55 percent of the way to the block's largest magnitude, wherever in the
// block it lies and whatever its sign, for block lengths around every vector width.
TEST (StageBehaviour, MeterRisesTowardsTheLargestMagnitudeOfTheBlock)
{
    juce::Random random (3);

    for (const int length : { 1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 64, 515 })
        for (int peakAt = 0; peakAt < length; peakAt += 1 + length / 9)
        {
            auto buffer = stereo (length, [&] (int) { return std::pair (0.2f * random.nextFloat() - 0.1f, 0.2f * random.nextFloat() - 0.1f); });
            buffer.setSample (0, peakAt, -0.8f);
            buffer.setSample (1, length - 1 - peakAt, 0.6f);

            LevelMeter meter;
            meter.measure (juce::dsp::AudioBlock<float> (buffer));
            ASSERT_EQ (meter.getLeft(), 0.8f * 0.55f) << length << " " << peakAt;
            ASSERT_EQ (meter.getRight(), 0.6f * 0.55f) << length << " " << peakAt;
        }
}
