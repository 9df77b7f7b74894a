/*
 * Sets up and runs the de-esser kernel. prepare stores the rate, clears the kernel and works out
 * the attack and release coefficients. update rebuilds the high-pass detector only when the
 * frequency moved, and it copies the amount every block. process runs the kernel on at most two
 * channels, unless startBlock finds the stage off.
 */
#include "DeEsser.h"

#include "StageHelpers.h"

#include <cmath>

namespace
{
constexpr float amountFloor = 0.01f;     // at or below it the de-esser is off
constexpr float attackSeconds = 0.0015f;
constexpr float releaseSeconds = 0.08f;
} // namespace

void DeEsser::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    reset();
    appliedFrequency = unapplied;

    // They depend on the rate alone: worked out here rather than every block.
    const float r = (float) sampleRate;
    // Each coefficient is e^(-1/(time × rate)). At 48 kHz, attack is exp(-1/72) ≈ 0.986 and
    // release is exp(-1/3840) ≈ 0.99974.
    kernel.setTimeCoefficients (std::exp (-1.0f / (attackSeconds * r)), std::exp (-1.0f / (releaseSeconds * r)));
}

void DeEsser::reset() noexcept
{
    kernel.reset();
}

void DeEsser::update (const ChainSettings& s)
{
    if (StageHelpers::hasMoved (s.deEssFreq, appliedFrequency))
    {
        kernel.setDetector (juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
            sampleRate, StageHelpers::limitToNyquist (s.deEssFreq, sampleRate)));
        // The unclamped setting is stored, so the next comparison is against the setting and not
        // against the cutoff actually used.
        appliedFrequency = s.deEssFreq;
    }

    // The amount needs no coefficients rebuilt, so it is copied every block.
    amount = s.deEssAmount;
}

void DeEsser::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto n = juce::jmin (block.getNumChannels(), (size_t) 2);

    if (! startBlock (n))
        return;

    // startBlock has already required at least one channel, so channel 0 is fetched without a
    // check.
    float* channels[] = { block.getChannelPointer (0), n > 1 ? block.getChannelPointer (1) : nullptr };
    kernel.process (channels, (int) n, (int) block.getNumSamples(), amount);
}

bool DeEsser::startBlock (size_t numChannels) noexcept
{
    // The amount is in percent, and a value of exactly 0.01 still counts as off. A block with no
    // channel is also off, whatever the amount.
    active = numChannels > 0 && amount > amountFloor;
    return active;
}
