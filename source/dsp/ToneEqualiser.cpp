/*
 * Turns the tone settings into six biquad designs and runs them as one stereo cascade. prepare
 * records the sample rate, clears the filter state and marks every band unapplied. update then
 * redesigns only the bands whose setting moved by more than the change threshold, using the sample
 * rate from prepare. process feeds channel 0, and channel 1 if present, to the cascade. The Band
 * values double as the cascade's filter indices, so their order is the processing order.
 */
#include "ToneEqualiser.h"

#include "StageHelpers.h"

namespace
{
using Design = juce::dsp::IIR::ArrayCoefficients<float>;
using StageHelpers::decibelsToGain;

// The fixed bands. The shelves use Q 0.707, not 1/sqrt 2; the high- and low-pass take the
// framework's default Q of 1/sqrt 2.
constexpr float lowShelfFrequency = 120.0f, lowShelfQ = 0.707f;
constexpr float midPeakFrequency = 2500.0f, midPeakQ = 0.9f;
constexpr float highShelfFrequency = 6500.0f, highShelfQ = 0.707f;
constexpr float airShelfFrequency = 12000.0f, airShelfQ = 0.707f;
} // namespace

void ToneEqualiser::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    reset();
    // Without this, bands whose settings had not moved would keep designs made for the old sample
    // rate.
    applied = unapplied;
}

void ToneEqualiser::reset() noexcept
{
    cascade.reset();
}

void ToneEqualiser::update (const ChainSettings& s)
{
    const double sr = sampleRate;
    // Corners are clamped to 0.49 of the rate: at 22050 Hz the air shelf's 12000 Hz becomes
    // 10804.5 Hz.
    auto limit = [sr] (float frequency) { return StageHelpers::limitToNyquist (frequency, sr); };

    auto refresh = [this] (Band band, float value, auto design)
    {
        // The design lambda runs only when the setting moved, so unchanged bands keep their
        // coefficients and cost nothing.
        if (StageHelpers::hasMoved (value, applied[(size_t) band]))
        {
            // Only the coefficients are replaced; the band's filter state carries on, so a control
            // moving does not clear the filter.
            cascade.setCoefficients (band, design());
            applied[(size_t) band] = value;
        }
    };

    refresh (highPass, s.hpfFreq, [&] { return Design::makeHighPass (sr, limit (s.hpfFreq)); });
    refresh (lowPass, s.lpfFreq, [&] { return Design::makeLowPass (sr, limit (s.lpfFreq)); });
    refresh (lowShelf, s.lowGain, [&]
             { return Design::makeLowShelf (sr, limit (lowShelfFrequency), lowShelfQ, decibelsToGain (s.lowGain)); });
    refresh (midPeak, s.midGain, [&]
             { return Design::makePeakFilter (sr, limit (midPeakFrequency), midPeakQ, decibelsToGain (s.midGain)); });
    refresh (highShelf, s.highGain, [&]
             { return Design::makeHighShelf (sr, limit (highShelfFrequency), highShelfQ, decibelsToGain (s.highGain)); });
    refresh (airShelf, s.airGain, [&]
             { return Design::makeHighShelf (sr, limit (airShelfFrequency), airShelfQ, decibelsToGain (s.airGain)); });
}

void ToneEqualiser::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = juce::jmin (block.getNumChannels(), (size_t) 2);

    if (numChannels == 0)
        return;

    // A mono block passes a null second pointer; with numChannels at 1 the cascade reads only
    // channels[0].
    float* channels[] = { block.getChannelPointer (0), numChannels > 1 ? block.getChannelPointer (1) : nullptr };
    cascade.process (channels, (int) numChannels, (int) block.getNumSamples());
}
