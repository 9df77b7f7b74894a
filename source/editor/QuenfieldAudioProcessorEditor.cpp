#include "QuenfieldAudioProcessorEditor.h"

#include "../processor/QuenfieldAudioProcessor.h"

QuenfieldAudioProcessorEditor::QuenfieldAudioProcessorEditor (QuenfieldAudioProcessor& p)
    : AudioProcessorEditor (p), pluginProcessor (p), mainPanel (p)
{
    addAndMakeVisible (mainPanel);

    setResizable (true, true);
    setResizeLimits (400, 200, 1600, 800);
    getConstrainer()->setFixedAspectRatio (2.0);
    setSize (800, 400);
}

QuenfieldAudioProcessorEditor::~QuenfieldAudioProcessorEditor() = default;

void QuenfieldAudioProcessorEditor::paint (juce::Graphics&)
{
    // The panel covers the whole editor.
}

void QuenfieldAudioProcessorEditor::resized()
{
    mainPanel.setBounds (getLocalBounds());
}
