#pragma once

#include "LoudnessMeter.h"

// The gain that brings a rendered file to a loudness target, and no further than its true peak
// allows: a plain gain, with no limiter and nothing hidden.
struct LoudnessGain
{
    enum class Outcome
    {
        reached,            // the gain reaches the target
        stoppedAtCeiling,   // the true peak reached the ceiling first: `shortBy` LU below the target
        tooQuiet            // nothing passed the gate: no gain at all
    };

    Outcome outcome = Outcome::tooQuiet;
    double gainDecibels = 0.0;
    double shortBy = 0.0;

    static LoudnessGain choose (const LoudnessMeter::Figures& rendered, double target, double ceiling);

    // For the summary: "+7.04 dB to reach -16.0 LUFS", or where it stopped and why.
    juce::String describe (double target, double ceiling) const;
};
