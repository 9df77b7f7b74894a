#pragma once

#include "ChainSettings.h"

#include "VectorReverb.h"

#include <juce_dsp/juce_dsp.h>

// The framework's reverb (as VectorReverb: the same samples, vectorised), run in place: mono on a
// one-channel block, stereo on a two-channel block, nothing for other counts. It always runs while
// the space section is on, whatever the mix; its own smoothing moves the gains when the settings
// change. At a reverb mix of 0 the section lifts the signal by 6 dB: the framework's reverb doubles
// its dry path, and the dry level is 1 there. Kept: stored projects rely on that sound.
class ReverbStage
{
public:
    // Clears the delay lines and forgets the applied settings.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    // When size, damping or mix moved, sends all settings to the reverb.
    void update (const ChainSettings& settings) noexcept;

    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    // The settings last sent to the reverb.
    const juce::Reverb::Parameters& getParameters() const noexcept  { return parameters; }

private:
    VectorReverb reverb;
    juce::Reverb::Parameters parameters;

    // -1 is outside every range, so that the first update sends everything.
    static constexpr float unapplied = -1.0f;
    float appliedSize = unapplied, appliedDamping = unapplied, appliedMix = unapplied;
};
