#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "QuenfieldGUI.h"

class QuenfieldAudioProcessor;

// The plug-in's window. For now the control panel fills it; the menu bar and the window's own
// sizing rules come later.
class QuenfieldAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuenfieldAudioProcessorEditor (QuenfieldAudioProcessor&);
    ~QuenfieldAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    QuenfieldAudioProcessor& pluginProcessor;
    QuenfieldGUI mainPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenfieldAudioProcessorEditor)
};
