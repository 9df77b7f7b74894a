/*
 * Measures a whole file's loudness from blocks added in order. Each channel feeds its own
 * true-peak meter, and all channels, interleaved, feed one libebur128 state. getFigures reads
 * integrated loudness, range and the highest channel peak from them, and any figure it cannot get
 * keeps its default of -inf or 0.
 */
#include "LoudnessMeter.h"

#include <ebur128.h>

#include <cmath>
#include <new>

struct LoudnessMeter::State
{
    ebur128_state* meter = nullptr;
};

LoudnessMeter::LoudnessMeter (int channels, double sampleRate)
    : state (std::make_unique<State>()), numChannels (channels), truePeaks ((size_t) channels)
{
    state->meter = ebur128_init ((unsigned int) channels, (unsigned long) std::lround (sampleRate),
                          EBUR128_MODE_I | EBUR128_MODE_LRA);

    // A state that cannot be created throws here, so no meter is left holding a null one.
    if (state->meter == nullptr)
        throw std::bad_alloc();

    // A mono file counts once, as BS.1770 weighs a single channel; stereo is left and right.
    if (channels == 1)
        ebur128_set_channel (state->meter, 0, EBUR128_LEFT);
}

LoudnessMeter::~LoudnessMeter()
{
    ebur128_destroy (&state->meter);
}

void LoudnessMeter::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    jassert (buffer.getNumChannels() == numChannels);
    // The buffer is reused from call to call. A 512-frame stereo block needs 1024 floats, with
    // frame i of channel ch at i * 2 + ch.
    interleaved.resize ((size_t) numSamples * (size_t) numChannels);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* from = buffer.getReadPointer (ch);
        truePeaks[(size_t) ch].add (from, numSamples);

        for (int i = 0; i < numSamples; ++i)
            interleaved[(size_t) i * (size_t) numChannels + (size_t) ch] = from[i];
    }

    ebur128_add_frames_float (state->meter, interleaved.data(), (size_t) numSamples);
}

LoudnessMeter::Figures LoudnessMeter::getFigures() const
{
    Figures figures;
    double value = 0.0;

    // A failed query or a non-finite result leaves -inf, which hasIntegrated reports as no
    // reading.
    if (ebur128_loudness_global (state->meter, &value) == EBUR128_SUCCESS && std::isfinite (value))
        figures.integrated = value;

    if (ebur128_loudness_range (state->meter, &value) == EBUR128_SUCCESS && std::isfinite (value))
        figures.range = value;

    double peak = 0.0;

    for (const auto& meter : truePeaks)
        peak = juce::jmax (peak, (double) meter.getPeak());

    // A peak of 0 keeps -inf instead of taking the log of zero; a linear peak of 0.5 gives about
    // -6.0 dBTP.
    if (peak > 0.0)
        figures.truePeak = 20.0 * std::log10 (peak);

    return figures;
}

juce::String LoudnessMeter::integratedText (const Figures& figures)
{
    return figures.hasIntegrated() ? juce::String (figures.integrated, 1) + " LUFS" : juce::String ("n/a (too quiet)");
}

juce::String LoudnessMeter::rangeText (const Figures& figures)
{
    return juce::String (figures.range, 1) + " LU";
}

juce::String LoudnessMeter::truePeakText (double dBTP)
{
    return std::isfinite (dBTP) ? juce::String (dBTP, 1) + " dBTP" : juce::String ("-inf dBTP");
}
