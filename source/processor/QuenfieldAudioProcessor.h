#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

#include "Parameters.h"
#include "dsp/VocalChain.h"
#include "presets/CurrentPresetRecord.h"
#include "presets/PresetManager.h"

// The plug-in around the vocal channel strip (VocalChain): buses, parameters, state and presets.
// Everything processBlock reaches is allocation-free and lock-free after prepareToPlay; settings
// reach the chain only from the audio thread, once per block.
class QuenfieldAudioProcessor : public juce::AudioProcessor,
                                public juce::AudioProcessorValueTreeState::Listener
{
public:
    QuenfieldAudioProcessor();
    ~QuenfieldAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Current value of a parameter in its own units; 0 for an ID that no parameter has.
    float getParameterValue (const juce::String& parameterID) const;
    // True when the parameter exists and its value is at least 0.5.
    bool isParameterOn (const juce::String& parameterID) const;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    // Presets. Message thread only. New values reach the signal chain at the start of the next
    // block; a later prepareToPlay recomputes everything anyway.
    static juce::StringArray getFactoryPresetNames();
    void loadFactoryPreset (const juce::String& name);

    void setCurrentPreset (const juce::String& name, bool isUser, bool isModified);
    juce::String getCurrentPresetName() const;
    bool isCurrentPresetUser() const;
    bool isCurrentPresetModified() const;
    // The name to show: "Presets" when none is current, followed by " *" once modified.
    juce::String getCurrentPresetDisplayName() const;

    juce::StringArray getUserPresetNames() const;
    // Sets a parameter in its own units, snapped to its range and step, and tells the host.
    void setParameterValue (const juce::String& parameterID, float value);

    bool loadUserPreset (const juce::String& name);
    bool saveUserPreset (const juce::String& name);
    bool renameUserPreset (const juce::String& oldName, const juce::String& newName);
    bool deleteUserPreset (const juce::String& name);

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;

private:
    friend struct QuenfieldProcessorTestAccess;

    // This block's settings, each parameter read once from its raw-value atomic.
    ChainSettings readSettings() const noexcept;

    // Values of all 25 parameters, in their own units, in the order of Parameters::table.
    using ParameterValues = std::array<float, Parameters::count>;

    ParameterValues getParameterValues() const;
    // The value a parameter holds once `value` is written to it: clamped to its range, snapped to
    // its step.
    float heldValue (size_t index, double value) const;

    // Installs a parameter tree (a saved state or a user preset) and returns the values it gives
    // the parameters.
    ParameterValues applyParameterTree (juce::ValueTree tree);

    // The end of writing a preset or a state into the parameters: checks that they hold the
    // values written, so that the record calls the preset unmodified only when it is.
    void finishApplying (const juce::String& name, bool isUser, const ParameterValues& written, bool unmodified);

    VocalChain chain;

public:
    PresetManager presetManager { "Marrowgate", "Quenfield" };

    std::atomic<float> inputLevelL { 0.0f }, inputLevelR { 0.0f }, outputLevelL { 0.0f }, outputLevelR { 0.0f };

private:
    CurrentPresetRecord presetRecord;

    // Each parameter's raw-value atomic, looked up once at construction.
    std::array<std::atomic<float>*, Parameters::count> rawValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenfieldAudioProcessor)
};
