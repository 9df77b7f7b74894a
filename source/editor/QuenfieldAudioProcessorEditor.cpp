#include "QuenfieldAudioProcessorEditor.h"

#include "../processor/QuenfieldAudioProcessor.h"

QuenfieldAudioProcessorEditor::QuenfieldAudioProcessorEditor (QuenfieldAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    setResizable (true, true);
    setResizeLimits (400, 200, 1600, 800);
    getConstrainer()->setFixedAspectRatio (2.0);
    setSize (800, 400);
}

QuenfieldAudioProcessorEditor::~QuenfieldAudioProcessorEditor() = default;

void QuenfieldAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff27374d));
    g.setColour (juce::Colours::white);
    g.setFont ((float) getHeight() * 0.08f);
    g.drawFittedText (processor.getName(), getLocalBounds(), juce::Justification::centred, 1);
}
