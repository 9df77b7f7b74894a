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
            peak = juce::jmax (peak, std::abs (s));
            sumOfSquares += (double) s * (double) s;
        }
    }

    count += (juce::int64) numSamples * buffer.getNumChannels();
}

double SignalLevels::getRms() const noexcept
{
    return count > 0 ? std::sqrt (sumOfSquares / (double) count) : 0.0;
}

juce::String SignalLevels::toDecibelText (double gain)
{
    if (! (gain > 0.0))
        return "-inf dBFS";

    return juce::String (20.0 * std::log10 (gain), 2) + " dBFS";
}
