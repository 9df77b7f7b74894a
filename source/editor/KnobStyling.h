#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Settings and read-out behaviour shared by the panel's knobs and their value read-outs.

// A rotary knob without a text box, drawn by the shared DialLookAndFeel.
void styleKnob (juce::Slider& knob);

// A transparent, centred read-out that edits in place on a single or double click.
void styleValueLabel (juce::Label& label);

// The read-out text of a knob's value, by the rule the parameter table gives the parameter whose ID
// is the knob's name; with the knob's decimals for any other name.
juce::String formatValueText (const juce::Slider& knob);

// Makes the read-out apply what the user types into it to the knob.
void attachValueLabel (juce::Label& label, juce::Slider& knob);

// Sets the knob to the number the read-out starts with (0 when none), clamped to the knob's
// range, and shows the knob's resulting value.
void applyValueLabelText (juce::Label& label, juce::Slider& knob);
