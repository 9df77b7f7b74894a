#pragma once

#include "ChainSettings.h"
#include "LinkedDeEsser.h"

#include <juce_dsp/juce_dsp.h>

// A broadband de-esser for channels 0 and 1: while the energy above its frequency is high, it
// turns both channels down together, sample by sample. The detector listens to a high-passed copy;
// the audio itself is only scaled.
class DeEsser
{
public:
    // Clears the detector and the envelope and forgets the applied frequency.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    // Redesigns the detector when the frequency moved; takes the amount for the next blocks.
    void update (const ChainSettings& settings);

    // Does nothing at all (the detector stays where it is) while the amount is at its floor.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    // For a pass that runs the kernel together with the stages before it: whether this block of
    // numChannels needs the kernel at all (the decision process makes, and the readings follow it).
    bool startBlock (size_t numChannels) noexcept;
    LinkedDeEsser& getKernel() noexcept  { return kernel; }
    float getAmount() const noexcept     { return amount; }

    // The largest gain reduction of the last processed block, in dB (0 or more); 0 while the
    // amount is at its floor.
    float getReductionDecibels() const noexcept  { return active ? kernel.getReductionDecibels() : 0.0f; }

    // The detector's smoothed level, shared by both channels.
    float getEnvelope() const noexcept  { return kernel.getEnvelope(); }

    // Normalised b0, b1, b2, a1, a2 of the detector's high-pass.
    std::array<float, 5> getDetectorCoefficients() const noexcept  { return kernel.getDetectorCoefficients(); }

private:
    double sampleRate = 44100.0;
    LinkedDeEsser kernel;

    // -1 is outside the frequency range, so that the first update designs the detector.
    static constexpr float unapplied = -1.0f;
    float appliedFrequency = unapplied;

    float amount = 0.0f;
    bool active = false; // whether the last block ran the kernel
};
