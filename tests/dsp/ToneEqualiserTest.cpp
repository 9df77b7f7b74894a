// The tone section on its own: how its bands are designed and updated, and what each filter does to
// a sine, measured through the stage against an independent design of the band.
#include <gtest/gtest.h>

#include "DspTestAccess.h"
#include "processor/Parameters.h"
#include "../processor/ProcessorTestHelpers.h"

#include <cmath>
#include <complex>

namespace
{
using Band = ToneEqualiser::Band;

juce::dsp::ProcessSpec spec (double sampleRate)  { return { sampleRate, 4096, 2 }; }

//==============================================================================
// The product's design of each band, written out from the audio-EQ cookbook biquads in double
// precision: a fault in how the stage builds a band shows up as a mismatch.
struct Biquad
{
    double b0, b1, b2, a0, a1, a2;

    double magnitudeDb (double frequency, double sampleRate) const
    {
        const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / sampleRate);
        const auto h = (b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z);
        return 20.0 * std::log10 (std::abs (h));
    }
};

enum class Shape { highPass, lowPass, lowShelf, bell, highShelf };

Biquad cookbook (Shape shape, double sampleRate, double f0, double q, double gainDb = 0.0)
{
    const double w0 = 2.0 * juce::MathConstants<double>::pi * f0 / sampleRate;
    const double cosw = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    const double A = std::pow (10.0, gainDb / 40.0), rootA = std::sqrt (A);

    switch (shape)
    {
        case Shape::highPass:
            return { (1 + cosw) / 2, -(1 + cosw), (1 + cosw) / 2, 1 + alpha, -2 * cosw, 1 - alpha };
        case Shape::lowPass:
            return { (1 - cosw) / 2, 1 - cosw, (1 - cosw) / 2, 1 + alpha, -2 * cosw, 1 - alpha };
        case Shape::bell:
            return { 1 + alpha * A, -2 * cosw, 1 - alpha * A, 1 + alpha / A, -2 * cosw, 1 - alpha / A };
        case Shape::lowShelf:
            return { A * ((A + 1) - (A - 1) * cosw + 2 * rootA * alpha), 2 * A * ((A - 1) - (A + 1) * cosw),
                     A * ((A + 1) - (A - 1) * cosw - 2 * rootA * alpha), (A + 1) + (A - 1) * cosw + 2 * rootA * alpha,
                     -2 * ((A - 1) + (A + 1) * cosw), (A + 1) + (A - 1) * cosw - 2 * rootA * alpha };
        case Shape::highShelf:
            return { A * ((A + 1) + (A - 1) * cosw + 2 * rootA * alpha), -2 * A * ((A - 1) + (A + 1) * cosw),
                     A * ((A + 1) + (A - 1) * cosw - 2 * rootA * alpha), (A + 1) - (A - 1) * cosw + 2 * rootA * alpha,
                     2 * ((A - 1) - (A + 1) * cosw), (A + 1) - (A - 1) * cosw - 2 * rootA * alpha };
    }

    return {};
}

// The whole section as designed: high-pass and low-pass at their corners with Q 1/sqrt 2, a low
// shelf at 120 Hz, a bell at 2500 Hz with Q 0.9, high shelves at 6500 and 12000 Hz, shelves with
// Q 0.707.
double designedDb (const ChainSettings& s, double frequency, double sampleRate)
{
    const double butterworth = 1.0 / std::sqrt (2.0);
    const Biquad bands[] = {
        cookbook (Shape::highPass, sampleRate, s.hpfFreq, butterworth),
        cookbook (Shape::lowPass, sampleRate, s.lpfFreq, butterworth),
        cookbook (Shape::lowShelf, sampleRate, 120.0, 0.707, s.lowGain),
        cookbook (Shape::bell, sampleRate, 2500.0, 0.9, s.midGain),
        cookbook (Shape::highShelf, sampleRate, 6500.0, 0.707, s.highGain),
        cookbook (Shape::highShelf, sampleRate, 12000.0, 0.707, s.airGain),
    };

    double db = 0.0;
    for (const auto& band : bands)
        db += band.magnitudeDb (frequency, sampleRate);
    return db;
}

// The gain of the stage for a sine, in dB, on each of its two channels: a least-squares fit of a
// sine and a cosine at the known frequency, once the filters have settled.
std::array<double, 2> measuredDb (const ChainSettings& s, double frequency, double sampleRate)
{
    ToneEqualiser tone;
    tone.prepare (spec (sampleRate));
    tone.update (s);

    constexpr float amplitude = 0.25f;
    const int settle = (int) (sampleRate * 0.5), total = settle + (int) (sampleRate * 0.5);
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;

    juce::AudioBuffer<float> buffer (2, 4096);
    std::array<double, 5> sums[2] {}; // sin^2, cos^2, sin cos, x sin, x cos

    for (int start = 0; start < total; start += buffer.getNumSamples())
    {
        const int len = std::min (buffer.getNumSamples(), total - start);
        auto block = juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, (size_t) len);

        for (int i = 0; i < len; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, amplitude * (float) std::sin (w * (start + i)));

        tone.process (block);

        for (int i = std::max (0, settle - start); i < len; ++i)
        {
            const double sn = std::sin (w * (start + i)), cs = std::cos (w * (start + i));

            for (int ch = 0; ch < 2; ++ch)
            {
                const double x = buffer.getSample (ch, i);
                auto& a = sums[ch];
                a[0] += sn * sn; a[1] += cs * cs; a[2] += sn * cs; a[3] += x * sn; a[4] += x * cs;
            }
        }
    }

    std::array<double, 2> result {};

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& a = sums[ch];
        const double det = a[0] * a[1] - a[2] * a[2];
        const double sinPart = (a[3] * a[1] - a[4] * a[2]) / det;
        const double cosPart = (a[4] * a[0] - a[3] * a[2]) / det;
        result[(size_t) ch] = 20.0 * std::log10 (std::hypot (sinPart, cosPart) / amplitude);
    }

    return result;
}
} // namespace

//==============================================================================
TEST (ToneEqualiserDesign, EachFilterMatchesItsDesignBelowAtAndAboveItsCorner)
{
    // One setting moved from the defaults per row; the others keep their bands flat (and the
    // high- and low-pass at 80 and 20000 Hz, which the design includes).
    const struct
    {
        const char* what;
        float ChainSettings::* setting;
        float value;
        double sampleRate, frequency;
    } rows[] = {
        { "low shelf far below",   &ChainSettings::lowGain,  12.0f,  48000.0,    12.0 },
        { "low shelf at corner",   &ChainSettings::lowGain,  12.0f,  48000.0,   120.0 },
        { "low shelf far above",   &ChainSettings::lowGain,  12.0f,  48000.0,  1200.0 },
        { "low shelf cut",         &ChainSettings::lowGain, -12.0f,  48000.0,    40.0 },
        { "bell at centre",        &ChainSettings::midGain,  12.0f,  48000.0,  2500.0 },
        { "bell octave below",     &ChainSettings::midGain,  12.0f,  48000.0,  1250.0 },
        { "bell octave above",     &ChainSettings::midGain, -12.0f,  48000.0,  5000.0 },
        { "high shelf far below",  &ChainSettings::highGain, 12.0f,  48000.0,   650.0 },
        { "high shelf at corner",  &ChainSettings::highGain, 12.0f,  48000.0,  6500.0 },
        { "high shelf far above",  &ChainSettings::highGain, 12.0f, 192000.0, 32500.0 },
        { "air shelf far below",   &ChainSettings::airGain,  12.0f,  48000.0,  1200.0 },
        { "air shelf at corner",   &ChainSettings::airGain, -12.0f,  48000.0, 12000.0 },
        { "air shelf far above",   &ChainSettings::airGain,  12.0f, 192000.0, 60000.0 },
        { "high-pass at corner",   &ChainSettings::hpfFreq, 200.0f,  48000.0,   200.0 },
        { "high-pass decade below", &ChainSettings::hpfFreq, 200.0f, 48000.0,    20.0 },
        { "low-pass at corner",    &ChainSettings::lpfFreq, 4000.0f, 96000.0,  4000.0 },
        { "low-pass decade above", &ChainSettings::lpfFreq, 4000.0f, 96000.0, 40000.0 },
        { "low-pass decade below", &ChainSettings::lpfFreq, 4000.0f, 96000.0,   400.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto settings = Parameters::defaultSettings();
        settings.*row.setting = row.value;

        const double expected = designedDb (settings, row.frequency, row.sampleRate);
        const auto measured = measuredDb (settings, row.frequency, row.sampleRate);

        EXPECT_NEAR (measured[0], expected, 0.05) << "left";
        EXPECT_NEAR (measured[1], expected, 0.05) << "right";
    }
}

TEST (ToneEqualiser, BothChannelsReadOneCoefficientSetThatADesignOverwritesInPlace)
{
    ToneEqualiser tone;
    tone.prepare (spec (48000.0));
    auto settings = Parameters::defaultSettings();
    settings.lowGain = 6.0f;
    settings.midGain = -4.0f;
    tone.update (settings);

    // The same input on both channels comes out the same on both.
    auto buffer = testhelpers::makeSine (2, 1000, 48000.0, 300.0, 0.5f);
    tone.process (juce::dsp::AudioBlock<float> (buffer));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;

    // A new design changes the numbers and leaves the filters' state alone.
    const auto design = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (48000.0, 1000.0f);
    StereoBiquadCascade<6> kept, redesigned;

    for (auto* cascade : { &kept, &redesigned })
    {
        cascade->setCoefficients (0, design);
        float left = 0.0f, right = 1.0f;
        float* channels[] = { &left, &right };
        cascade->process (channels, 2, 1);
    }

    redesigned.setCoefficients (0, design);
    EXPECT_EQ (redesigned.getState (0, 1), kept.getState (0, 1));
    EXPECT_NE (kept.getState (0, 1)[0], 0.0f);
    EXPECT_EQ (redesigned.getCoefficients (0), kept.getCoefficients (0));
}

TEST (ToneEqualiser, OnlyABandThatMovedIsRedesigned)
{
    ToneEqualiser tone;
    tone.prepare (spec (48000.0));
    auto settings = Parameters::defaultSettings();
    tone.update (settings);

    auto snapshot = [&]
    {
        std::array<std::array<float, 5>, ToneEqualiser::numBands> c;
        for (int b = 0; b < ToneEqualiser::numBands; ++b)
            c[(size_t) b] = tone.getCoefficients ((Band) b);
        return c;
    };

    const auto before = snapshot();
    settings.midGain = 6.0f;
    tone.update (settings);
    const auto after = snapshot();

    for (size_t b = 0; b < before.size(); ++b)
        EXPECT_EQ (before[b] != after[b], b == ToneEqualiser::midPeak) << "band " << b;

    // The redesigned band is exactly the framework's design.
    const auto design = juce::dsp::IIR::Coefficients<float>::makePeakFilter (48000.0, 2500.0f, 0.9f,
                                                                              juce::Decibels::decibelsToGain (6.0f));
    EXPECT_EQ (after[ToneEqualiser::midPeak], (std::array<float, 5> { design->coefficients[0], design->coefficients[1],
                                                                       design->coefficients[2], design->coefficients[3],
                                                                       design->coefficients[4] }));

    // A move of 0.001 or less is not applied.
    settings.midGain = 6.0009f;
    tone.update (settings);
    EXPECT_EQ (snapshot(), after);
}

TEST (ToneEqualiser, ANewSampleRateRedesignsEveryBand)
{
    ToneEqualiser tone;
    const auto settings = Parameters::defaultSettings();
    tone.prepare (spec (48000.0));
    tone.update (settings);

    std::array<std::array<float, 5>, ToneEqualiser::numBands> at48;
    for (int b = 0; b < ToneEqualiser::numBands; ++b)
        at48[(size_t) b] = tone.getCoefficients ((Band) b);

    tone.prepare (spec (96000.0));
    tone.update (settings);

    for (int b = 0; b < ToneEqualiser::numBands; ++b)
        EXPECT_NE (tone.getCoefficients ((Band) b), at48[(size_t) b]) << "band " << b;
}
