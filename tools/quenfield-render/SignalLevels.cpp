/*
 * Accumulates the peak and RMS of successive blocks across every channel, counting NaN and
 * infinities apart rather than letting them into the sums, and formats gains as dBFS text.
 */
#include "SignalLevels.h"

#include <cmath>

void SignalLevels::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const float s = samples[i];

            // Non-finite samples are skipped before the peak and sum, so `count` holds finite
            // samples only.
            if (! std::isfinite (s))
            {
                ++nonFinite;
                continue;
            }

            peak = juce::jmax (peak, std::abs (s));
            sumOfSquares += (double) s * (double) s;
            ++count;
        }
    }
}

double SignalLevels::getRms() const noexcept
{
    // With no finite samples this gives 0, shown as "-inf dBFS".
    return count > 0 ? std::sqrt (sumOfSquares / (double) count) : 0.0;
}

juce::String SignalLevels::toDecibelText (double gain)
{
    // The negated test also catches NaN. A gain of 0.5 gives -6.02 dBFS.
    if (! (gain > 0.0))
        return "-inf dBFS";

    return juce::String (20.0 * std::log10 (gain), 2) + " dBFS";
}

void SignalLevels::silenceNonFinite (juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}
