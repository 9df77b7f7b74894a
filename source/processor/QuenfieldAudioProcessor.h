#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

#include "ParameterIDs.h"
#include "presets/CurrentPresetRecord.h"
#include "presets/PresetManager.h"

// The vocal channel strip: input gain, tone EQ, compressor, de-esser and saturation, width and
// reverb, output gain. Everything processBlock reaches is allocation-free and lock-free after
// prepareToPlay; settings reach the DSP objects only from the audio thread (or from preparation).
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

    using Filter = juce::dsp::IIR::Filter<float>;
    using FilterPair = std::array<Filter, 2>;

    void updateFilters();
    void updateCompressors();
    void updateReverb();
    void prepareWidthDelay();

    void processTone (juce::dsp::AudioBlock<float>& block, int numChannels);
    void processDeEsser (juce::AudioBuffer<float>& buffer);
    void processSaturation (juce::AudioBuffer<float>& buffer);
    void processWidth (juce::AudioBuffer<float>& buffer);
    void processReverb (juce::AudioBuffer<float>& buffer);
    static void applyGainStage (juce::dsp::Gain<float>& stage, juce::AudioBuffer<float>& buffer);

    void updatePeakLevels (const juce::AudioBuffer<float>& buffer,
                           std::atomic<float>& levelL, std::atomic<float>& levelR);
    static void updateLevel (std::atomic<float>& level, float peak);

    // Fast path for the DSP: the parameter's raw-value atomic, looked up once at construction.
    float value (ParameterIDs::Index index) const noexcept  { return rawValues[(size_t) index]->load(); }
    bool isOn (ParameterIDs::Index index) const noexcept    { return value (index) >= 0.5f; }

    // Highest corner frequency a filter is designed at: the bilinear designs break down at and
    // above half the sample rate, so corners there are pulled just below it.
    float limitToNyquist (float frequency) const noexcept;

    // Values of all 25 parameters, in their own units, in the order of ParameterIDs::all.
    using ParameterValues = std::array<float, ParameterIDs::count>;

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

    double currentSampleRate = 44100.0;

    juce::dsp::Gain<float> inputGainStage, outputGainStage;

    FilterPair hpfFilters, lpfFilters, lowShelfFilters, midPeakFilters, highShelfFilters,
               airShelfFilters, deEssDetectorFilters;

    std::array<juce::dsp::Compressor<float>, 2> compressors;

    juce::dsp::Reverb reverb;
    juce::Reverb::Parameters reverbParams;

    float deEssEnvelope = 0.0f, deEssAttackCoeff = 0.0f, deEssReleaseCoeff = 0.0f;

    float lastHpfFreq = -1.0f, lastLpfFreq = -1.0f;
    float lastLowGain = -1000.0f, lastMidGain = -1000.0f, lastHighGain = -1000.0f, lastAirGain = -1000.0f;
    float lastDeEssFreq = -1.0f;
    float lastCompThresh = 999.0f, lastCompRatio = 999.0f, lastCompAttack = 999.0f, lastCompRelease = 999.0f;
    float lastReverbSize = -1.0f, lastReverbDamping = -1.0f, lastReverbMix = -1.0f;

    std::vector<float> widthDelayBuffer;
    int widthDelayWritePos = 0;
    int widthDelayLength = 0;

public:
    PresetManager presetManager { "Marrowgate", "Quenfield" };

    std::atomic<float> inputLevelL { 0.0f }, inputLevelR { 0.0f }, outputLevelL { 0.0f }, outputLevelR { 0.0f };

private:
    CurrentPresetRecord presetRecord;

    std::array<std::atomic<float>*, ParameterIDs::count> rawValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenfieldAudioProcessor)
};
