#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws the panel's knobs: a dark body with a tick scale, a grey background arc, a green value
// arc with a glow and a light pointer. Stroke widths and tick sizes come from the metrics of the
// panel the knob sits in, so they follow that panel's size.
class DialLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    juce::Font getLabelFont (juce::Label&) override;
};

// The one instance every knob of every panel uses; it outlives all panels.
DialLookAndFeel& getDialLookAndFeel();
