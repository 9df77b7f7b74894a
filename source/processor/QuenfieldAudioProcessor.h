#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

#include "EditHistory.h"
#include "Parameters.h"
#include "ReductionPeak.h"
#include "SettingsSlots.h"
#include "dsp/VocalChain.h"
#include "presets/PresetParameters.h"
#include "presets/PresetSession.h"

// The plug-in around the vocal channel strip (VocalChain): buses, parameters and the saved state.
// Presets are the business of its PresetSession, which reaches the parameters through the
// PresetParameters side of this class. Everything processBlock reaches is allocation-free and
// lock-free after prepareToPlay; settings reach the chain only from the audio thread, once per
// block.
class QuenfieldAudioProcessor : public juce::AudioProcessor,
                                public juce::AudioProcessorValueTreeState::Listener,
                                public PresetParameters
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
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;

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
    // Sets a parameter in its own units, snapped to its range and step, and tells the host.
    void setParameterValue (const juce::String& parameterID, float value);

    // PresetParameters, for the preset session.
    juce::ValueTree copyState() override;
    Written startWrite() const override;
    void writeValue (Written&, const juce::String& parameterID, float value) override;
    void writeState (Written&, juce::ValueTree state) override;
    bool holds (const Written&) const override;

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;

private:
    friend struct QuenfieldProcessorTestAccess;

    // This block's settings, each parameter read once from its raw-value atomic.
    ChainSettings readSettings() const noexcept;

    // Every parameter's value, in its own units, in the order of Parameters::table.
    using ParameterValues = std::array<float, Parameters::count>;

    ParameterValues getParameterValues() const;
    // The value a parameter holds once `value` is written to it: clamped to its range, snapped to
    // its step.
    float heldValue (size_t index, double value) const;

    VocalChain chain;

public:
    PresetSession presets { *this };

    std::atomic<float> inputLevelL { 0.0f }, inputLevelR { 0.0f }, outputLevelL { 0.0f }, outputLevelR { 0.0f };

    // Gain reductions for the panel's meters: each channel's compressor and the (linked) de-esser.
    ReductionPeak compressorReductionL, compressorReductionR, deEsserReduction;

    // A/B settings and the editor's undo history; message thread, except that a restored state
    // sets the slots and clears the history from whatever thread the host restores it on.
    SettingsSlots slots;
    EditHistory history { apvts, slots };

    // Stores the parameters into the active slot and applies `slot`'s values, as one step of the
    // history and one gesture per changed parameter.
    void switchToSlot (SettingsSlots::Slot slot);
    // The other slot becomes a copy of the current settings, as one step of the history.
    void copyActiveSlotOntoOther();

private:
    // Each parameter's raw-value atomic, looked up once at construction.
    std::array<std::atomic<float>*, Parameters::count> rawValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenfieldAudioProcessor)
};
