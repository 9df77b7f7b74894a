// The input guard against its plain rule, and the chain against bad input (one NaN, one infinity, a burst near the float limit, a flood of
// denormals) in a voice-like signal: its output stays finite, and from the first block after the
// last bad sample it sounds as the same chain does when reset at that point.
#include <gtest/gtest.h>

#include "dsp/InputGuard.h"
#include "dsp/VocalChain.h"
#include "PresetSettings.h"
#include "processor/Parameters.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int length = 28800;       // 0.6 s
constexpr int badStart = 9600;      // 0.2 s
constexpr int window = 480;         // levels are compared over 10 ms

enum class Bad { oneNaN, oneInfinity, hugeBurst, denormalFlood };

struct BadSignal
{
    const char* name;
    Bad kind;
};

// Listed by name: the default printer shows the struct's bytes, a pointer among them, which would
// change the listed test from build to build.
void PrintTo (const BadSignal& signal, std::ostream* os)
{
    *os << signal.name;
}

// Where a finite but huge input could still overflow further down the chain.
ChainSettings everyGainAtItsMaximum()
{
    auto s = Parameters::defaultSettings();
    s.inputGain = s.outputGain = 48.0f;
    s.lowGain = s.midGain = s.highGain = s.airGain = 18.0f;
    s.compMakeup = 24.0f;
    s.satDrive = 24.0f;
    s.satMix = 50.0f;
    return s;
}

// Noise at -20 dBFS, a little different in each channel.
juce::AudioBuffer<float> makeNoise()
{
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (7);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, 0.2f * random.nextFloat() - 0.1f);

    return buffer;
}

// Puts the bad samples in; returns the index of the last one.
int spoil (juce::AudioBuffer<float>& buffer, Bad kind)
{
    switch (kind)
    {
        case Bad::oneNaN:
            buffer.setSample (0, badStart, std::numeric_limits<float>::quiet_NaN());
            return badStart;

        case Bad::oneInfinity:
            buffer.setSample (0, badStart, std::numeric_limits<float>::infinity());
            return badStart;

        case Bad::hugeBurst:
            for (int i = 0; i < 100; ++i)
                buffer.setSample (0, badStart + i, 3.0e38f);
            return badStart + 99;

        case Bad::denormalFlood:
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 4800; ++i)
                    buffer.setSample (ch, badStart + i, (i % 2 == 0 ? 1.0f : -1.0f) * (float) (i + 1)
                                                            * std::numeric_limits<float>::denorm_min());
            return badStart + 4799;
    }

    return badStart;
}

// Processes buffer[from, to) in place in blocks of blockSize.
void run (VocalChain& chain, juce::AudioBuffer<float>& buffer, int from, int to, int blockSize, const ChainSettings& s)
{
    for (int start = from; start < to; start += blockSize)
    {
        const auto len = (size_t) juce::jmin (blockSize, to - start);
        chain.process (juce::dsp::AudioBlock<float> (buffer).getSubBlock ((size_t) start, len), s);
    }
}

// What a channel did after the last bad sample, for the failure message.
std::string nonFiniteSummary (const juce::AudioBuffer<float>& buffer, int after)
{
    std::string text;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        int count = 0;
        for (int i = after; i < buffer.getNumSamples(); ++i)
            count += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;

        text += (ch == 0 ? "left " : ", right ") + std::to_string (count) + " of "
              + std::to_string (buffer.getNumSamples() - after) + " non-finite"
              + (std::isfinite (buffer.getSample (ch, buffer.getNumSamples() - 1)) ? "" : " to the end");
    }

    return text;
}

double decibels (const juce::AudioBuffer<float>& buffer, int start, int num)
{
    double sum = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = start; i < start + num; ++i)
            sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);

    return 10.0 * std::log10 (sum / (double) (num * buffer.getNumChannels()) + 1.0e-30);
}

struct BadInput : testing::TestWithParam<BadSignal> {};
} // namespace

TEST_P (BadInput, OutputStaysFiniteAndPlaysNormallyFromTheNextBlock)
{
    const std::pair<const char*, ChainSettings> settingsRows[] = {
        { "Wide", presetSettings ("Wide") },
        { "Podcast", presetSettings ("Podcast") },
        { "every gain at its maximum", everyGainAtItsMaximum() },
    };

    const auto clean = makeNoise();

    for (const auto& [settingsName, settings] : settingsRows)
        for (int blockSize : { 1, 64, 512 })
        {
            SCOPED_TRACE (std::string (settingsName) + ", blocks of " + std::to_string (blockSize));

            auto spoilt = clean;
            const int lastBad = spoil (spoilt, GetParam().kind);
            const int nextBlock = (lastBad / blockSize + 1) * blockSize;

            VocalChain chain;
            chain.prepare (sampleRate, blockSize);
            run (chain, spoilt, 0, length, blockSize, settings);

            bool finite = true;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    finite = finite && std::isfinite (spoilt.getSample (ch, i));

            const auto levels = chain.getLevels();
            EXPECT_TRUE (finite) << nonFiniteSummary (spoilt, lastBad + 1);
            EXPECT_TRUE (std::isfinite (levels.inputLeft) && std::isfinite (levels.outputLeft)
                         && std::isfinite (levels.inputRight) && std::isfinite (levels.outputRight));

            if (! finite)
                continue;

            // The same chain on the clean signal, reset where the bad one resumes.
            auto reference = clean;
            VocalChain resetThere;
            resetThere.prepare (sampleRate, blockSize);
            run (resetThere, reference, 0, nextBlock, blockSize, settings);
            resetThere.reset();
            run (resetThere, reference, nextBlock, length, blockSize, settings);

            // Loose: the reverb's tail and the compressor's detector differ after a reset. A chain
            // still holding bad or huge values is far louder or quieter than this.
            double worst = 0.0;
            for (int start = nextBlock; start + window <= length; start += window)
                worst = juce::jmax (worst, std::abs (decibels (spoilt, start, window) - decibels (reference, start, window)));

            EXPECT_LT (worst, 6.0) << "level differs by up to " << worst << " dB";
        }
}

INSTANTIATE_TEST_SUITE_P (Signals, BadInput,
                          testing::Values (BadSignal { "OneNaN", Bad::oneNaN },
                                           BadSignal { "OneInfinity", Bad::oneInfinity },
                                           BadSignal { "BurstAt3e38", Bad::hugeBurst },
                                           BadSignal { "DenormalFlood", Bad::denormalFlood }),
                          [] (const testing::TestParamInfo<BadSignal>& row) { return std::string (row.param.name); });

TEST (InputGuard, KeepsEverySampleWithinTheBoundBitForBitAndSilencesTheRest)
{
    constexpr float b = InputGuard::bound;
    const std::vector<float> values {
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::max(), -3.0e38f, b, -b, std::nextafter (b, 2.0f * b), std::nextafter (-b, -2.0f * b),
        std::nextafter (b, 0.0f), std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::min(),
        0.0f, -0.0f, 0.5f, -1.0f, 999.0f
    };

    // Lengths that end in each of the loop's tails, on three channels, each starting elsewhere in
    // the table.
    for (int n : { 1, 3, 4, 7, 8, 13, 31 })
    {
        juce::AudioBuffer<float> buffer (3, n);
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, values[(size_t) (i + 5 * ch) % values.size()]);

        const auto input = buffer;
        InputGuard::process (juce::dsp::AudioBlock<float> (buffer));

        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float x = input.getSample (ch, i);
                const float expected = std::abs (x) <= b ? x : 0.0f;
                const float actual = buffer.getSample (ch, i);
                EXPECT_EQ (std::memcmp (&expected, &actual, sizeof (float)), 0) << x << " at " << i << " of " << n << ", channel " << ch;
            }
    }
}
