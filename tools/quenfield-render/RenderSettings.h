#pragma once

#include "RenderOptions.h"
#include "processor/QuenfieldAudioProcessor.h"

// The settings a render asks for: a saved state, then a preset, then single parameters. They are
// applied afresh to the processor of each file, so that every file starts from the same chain.
class RenderSettings
{
public:
    explicit RenderSettings (const RenderOptions& options);

    // Fails, naming the problem, on a state file that cannot be read or is not a state block, and
    // on an unknown preset. Values outside a parameter's range are clamped to it; each such
    // clamp is described in `warnings` when given.
    juce::Result applyTo (QuenfieldAudioProcessor& processor, juce::StringArray* warnings) const;

    // "-3.5", "20": numbers as a person would write them in messages, with no more decimals than
    // asked for (the parameters' step is 0.01).
    static juce::String formatNumber (double value, int maxDecimals = 6);

private:
    juce::Result applyState (QuenfieldAudioProcessor& processor) const;
    juce::Result applyPreset (QuenfieldAudioProcessor& processor) const;

    juce::File stateFile;
    juce::String preset;
    std::vector<RenderOptions::Setting> settings;
};
