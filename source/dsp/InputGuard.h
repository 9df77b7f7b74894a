#pragma once

#include <juce_dsp/juce_dsp.h>

// The chain's entry: a sample that is not a number, infinite or beyond +-bound becomes 0 before any
// stage sees it; every other sample passes bit for bit. No stage can then take in a bad value and
// keep it, and from the bound, with every gain at its maximum, nothing in the chain comes near the
// float limit. Out-of-range values become silence rather than the bound: a clamped burst would
// charge the compressors' detectors and the reverb at +60 dBFS and take seconds to fade.
struct InputGuard
{
    // +60 dBFS: far above any real signal.
    static constexpr float bound = 1000.0f;

    // Every channel of the block, in place.
    static void process (const juce::dsp::AudioBlock<float>& block) noexcept;
};
