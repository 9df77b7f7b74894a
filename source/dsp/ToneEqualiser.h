#pragma once

#include "ChainSettings.h"
#include "StereoBiquadCascade.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// The tone section: per channel, a cascade of a high-pass and a low-pass at adjustable corners and
// four bands of adjustable gain at fixed frequencies (low shelf, mid bell, high shelf, air shelf).
// Channels 0 and 1 each have their own filter states and share one set of coefficients; further
// channels pass untouched. Both channels run in the lanes of one vector, with the framework's
// designs and its filters' arithmetic.
class ToneEqualiser
{
public:
    enum Band { highPass, lowPass, lowShelf, midPeak, highShelf, airShelf, numBands };

    // Clears the filters and forgets the applied settings, so that the next update designs every
    // band for the new sample rate.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    // Redesigns each band whose setting moved, in place. Runs while the section is bypassed too.
    void update (const ChainSettings& settings);

    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    // Normalised b0, b1, b2, a1, a2 of a band, shared by both channels.
    std::array<float, 5> getCoefficients (Band band) const noexcept  { return cascade.getCoefficients (band); }

private:
    friend struct ToneEqualiserTestAccess;

    double sampleRate = 44100.0;
    StereoBiquadCascade<numBands> cascade;

    // What each band was last designed for: its corner frequency or its gain in dB. The start
    // values lie outside every range, so that the first update designs everything.
    static constexpr std::array<float, numBands> unapplied { -1.0f, -1.0f, -1000.0f, -1000.0f, -1000.0f, -1000.0f };
    std::array<float, numBands> applied = unapplied;
};
