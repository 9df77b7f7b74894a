// The loudness measurement against the EBU's published test signals (Tech 3341 and 3342), made
// here from their definitions.
#include <gtest/gtest.h>

#include "LoudnessMeter.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

struct Segment
{
    double seconds;
    double dbfs;   // the sine's peak level, the same on every channel
};

// A sine through consecutive segments, continuous in phase, fed to a meter block by block.
LoudnessMeter::Figures measureSine (int channels, double rate, double frequency, double phase,
                                    const std::vector<Segment>& segments)
{
    LoudnessMeter meter (channels, rate);
    juce::AudioBuffer<float> block (channels, 4800);
    juce::int64 n = 0;

    for (const auto& segment : segments)
    {
        const double amplitude = juce::Decibels::decibelsToGain (segment.dbfs, -1000.0);
        auto remaining = (juce::int64) std::llround (segment.seconds * rate);

        while (remaining > 0)
        {
            const int length = (int) juce::jmin ((juce::int64) block.getNumSamples(), remaining);

            for (int i = 0; i < length; ++i, ++n)
            {
                // A 10 ms fade-in: a sine that starts at full level rings at its start, as it
                // would on its way out of any converter, and that would be measured too.
                const double fade = juce::jmin (1.0, (double) n / (0.01 * rate));
                const auto s = (float) (fade * amplitude * std::sin (twoPi * frequency * (double) n / rate + phase));

                for (int ch = 0; ch < channels; ++ch)
                    block.setSample (ch, i, s);
            }

            meter.add (block, length);
            remaining -= length;
        }
    }

    return meter.getFigures();
}
} // namespace

// Integrated loudness and loudness range: the EBU's tolerance is ±0.1 LU for the integrated
// loudness and ±1 LU for the range.
TEST (LoudnessMeter, MeetsTheEbuLoudnessCases)
{
    struct Case
    {
        const char* name;
        std::vector<Segment> segments;
        double integrated;
        double range;   // negative: not part of the case
    };

    const std::vector<Case> cases {
        { "3341 case 1: -23 dBFS", { { 20.0, -23.0 } }, -23.0, -1.0 },
        { "3341 case 2: -33 dBFS", { { 20.0, -33.0 } }, -33.0, -1.0 },
        { "3341 case 3: relative gate", { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }, -23.0, -1.0 },
        { "3341 case 4: both gates", { { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } }, -23.0, -1.0 },
        { "3342 case 1: range 10 LU", { { 20.0, -20.0 }, { 20.0, -30.0 } }, -999.0, 10.0 },
        { "3342 case 2: range 5 LU", { { 20.0, -20.0 }, { 20.0, -15.0 } }, -999.0, 5.0 },
        { "3342 case 3: range 20 LU", { { 20.0, -40.0 }, { 20.0, -20.0 } }, -999.0, 20.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto figures = measureSine (2, 48000.0, 1000.0, 0.0, c.segments);
        std::cout << "  " << c.name << ": " << juce::String (figures.integrated, 3) << " LUFS, range "
                  << juce::String (figures.range, 3) << " LU" << std::endl;

        if (c.integrated > -100.0)
        {
            EXPECT_NEAR (figures.integrated, c.integrated, 0.1);
        }

        if (c.range >= 0.0)
        {
            EXPECT_NEAR (figures.range, c.range, 1.0);
        }
    }

    // Nothing above the absolute gate (-70 LUFS): no integrated loudness at all.
    const auto quiet = measureSine (2, 48000.0, 1000.0, 0.0, { { 5.0, -80.0 } });
    EXPECT_FALSE (quiet.hasIntegrated());
    EXPECT_EQ (LoudnessMeter::integratedText (quiet), "n/a (too quiet)");
}

// True peak: sines whose samples all miss the waveform's peak (the EBU's inter-sample cases,
// tolerance +0.2/-0.4 dB). The sample peak lies 3.01 dB (fs/4, 45 degrees), 1.25 dB (fs/6,
// 60 degrees) or 0.69 dB (fs/8, 22.5 degrees) below the true peak.
TEST (LoudnessMeter, FindsThePeakBetweenTheSamples)
{
    struct Case
    {
        const char* name;
        double rate, frequency, phaseDegrees, dbfs;
    };

    const std::vector<Case> cases {
        { "fs/4 at 45 degrees, -6 dBFS, 48 kHz", 48000.0, 12000.0, 45.0, -6.0 },
        { "fs/4 at 45 degrees, 0 dBFS, 44.1 kHz", 44100.0, 11025.0, 45.0, 0.0 },
        { "fs/6 at 60 degrees, -6 dBFS, 48 kHz", 48000.0, 8000.0, 60.0, -6.0 },
        { "fs/8 at 22.5 degrees, 0 dBFS, 48 kHz", 48000.0, 6000.0, 22.5, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double phase = c.phaseDegrees * juce::MathConstants<double>::pi / 180.0;
        const auto figures = measureSine (2, c.rate, c.frequency, phase, { { 2.0, c.dbfs } });
        std::cout << "  " << c.name << ": true peak " << LoudnessMeter::truePeakText (figures.truePeak) << " ("
                  << juce::String (figures.truePeak, 3) << ")" << std::endl;

        EXPECT_LE (figures.truePeak, c.dbfs + 0.2);
        EXPECT_GE (figures.truePeak, c.dbfs - 0.4);
    }

    // The file's very last sample counts too, in a block of one.
    LoudnessMeter meter (1, 48000.0);
    juce::AudioBuffer<float> block (1, 1000);
    block.clear();
    meter.add (block, 1000);
    block.setSample (0, 0, -0.9f);
    meter.add (block, 1);
    EXPECT_NEAR (meter.getFigures().truePeak, juce::Decibels::gainToDecibels (0.9), 1.0e-4);
}
