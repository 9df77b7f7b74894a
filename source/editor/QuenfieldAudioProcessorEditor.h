#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class QuenfieldAudioProcessor;

// The plug-in's window. For now it shows the product's name; the control panel and the menu bar
// take its place.
class QuenfieldAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuenfieldAudioProcessorEditor (QuenfieldAudioProcessor&);
    ~QuenfieldAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    QuenfieldAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenfieldAudioProcessorEditor)
};
