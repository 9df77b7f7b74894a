/*
 * Chooses one plain gain from a rendered file's figures: what reaching the target needs, capped by
 * the headroom between its true peak and the ceiling. It then words that result for the summary,
 * given the same target and ceiling.
 */
#include "LoudnessGain.h"

LoudnessGain LoudnessGain::choose (const LoudnessMeter::Figures& rendered, double target, double ceiling)
{
    LoudnessGain gain;

    // Without a finite integrated loudness or true peak, the default stands: tooQuiet at 0 dB.
    if (! rendered.hasIntegrated() || ! std::isfinite (rendered.truePeak))
        return gain;

    const double wanted = target - rendered.integrated;
    const double allowed = ceiling - rendered.truePeak;

    // Target -16 and integrated -23.04 want 7.04 dB. Ceiling -1 and peak -6 allow 5, so the result
    // is 5 dB, stoppedAtCeiling, 2.04 LU short. An equal pair counts as reached.
    gain.outcome = wanted <= allowed ? Outcome::reached : Outcome::stoppedAtCeiling;
    gain.gainDecibels = juce::jmin (wanted, allowed);
    gain.shortBy = wanted - gain.gainDecibels;
    return gain;
}

juce::String LoudnessGain::describe (double target, double ceiling) const
{
    const auto signedGain = (gainDecibels >= 0.0 ? "+" : "") + juce::String (gainDecibels, 2) + " dB";
    const auto targetText = juce::String (target, 1) + " LUFS";

    switch (outcome)
    {
        case Outcome::reached:
            return signedGain + " to reach " + targetText;
        case Outcome::stoppedAtCeiling:
            return signedGain + ", stopped at the true-peak ceiling of " + juce::String (ceiling, 1) + " dBTP: "
                   + juce::String (shortBy, 1) + " LU short of " + targetText;
        case Outcome::tooQuiet:
        default:
            return "no gain: nothing is loud enough to measure (silence or near-silence), so " + targetText
                   + " cannot be reached";
    }
}
