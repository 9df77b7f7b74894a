#include "DeEsser.h"

#include "StageHelpers.h"

#include <algorithm>

namespace
{
constexpr float amountFloor = 0.01f;     // at or below it the de-esser is off
constexpr float threshold = 0.03f;       // envelope level above which it acts
constexpr float scale = 35.0f;           // reduction slope
constexpr float gainFloor = 0.35f;       // never more than about -9.1 dB
constexpr float attackSeconds = 0.0015f;
constexpr float releaseSeconds = 0.08f;
} // namespace

void DeEsser::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    reset();
    appliedFrequency = unapplied;
}

void DeEsser::reset() noexcept
{
    detector.reset();
    envelope = 0.0f;
}

void DeEsser::update (const ChainSettings& s)
{
    if (StageHelpers::hasMoved (s.deEssFreq, appliedFrequency))
    {
        detector.design (juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
            sampleRate, StageHelpers::limitToNyquist (s.deEssFreq, sampleRate)));
        appliedFrequency = s.deEssFreq;
    }

    const float r = (float) sampleRate;
    attackCoefficient = std::exp (-1.0f / (attackSeconds * r));
    releaseCoefficient = std::exp (-1.0f / (releaseSeconds * r));

    amount = s.deEssAmount;
}

void DeEsser::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const int n = (int) juce::jmin (block.getNumChannels(), (size_t) 2);

    if (n == 0 || amount <= amountFloor)
        return;

    const float slope = amount / 100.0f * scale;
    const float invN = 1.0f / (float) n;
    const int numSamples = (int) block.getNumSamples();

    // The detector's high-passed copy is made a chunk at a time on the stack.
    constexpr int chunkSize = StageHelpers::chunkSize;
    float detected[2][chunkSize];

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int len = juce::jmin (chunkSize, numSamples - start);

        for (int j = 0; j < n; ++j)
        {
            std::copy_n (block.getChannelPointer ((size_t) j) + start, len, detected[j]);
            float* channels[] = { detected[j] };
            juce::dsp::AudioBlock<float> detectorBlock (channels, 1, (size_t) len);
            detector[(size_t) j].process (juce::dsp::ProcessContextReplacing<float> (detectorBlock));
        }

        float* out[2] = { block.getChannelPointer (0) + start, n > 1 ? block.getChannelPointer (1) + start : nullptr };

        for (int i = 0; i < len; ++i)
        {
            float s = std::abs (detected[0][i]);

            if (n > 1)
                s += std::abs (detected[1][i]);

            s *= invN;

            const float k = s > envelope ? attackCoefficient : releaseCoefficient;
            envelope = (1.0f - k) * s + k * envelope;

            const float excess = juce::jmax (envelope - threshold, 0.0f);
            const float g = juce::jlimit (gainFloor, 1.0f, 1.0f / (1.0f + excess * slope));

            for (int j = 0; j < n; ++j)
                out[j][i] *= g;
        }
    }
}
