#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/Parameters.h"

// Settings and read-out behaviour shared by the panel's knobs and their value read-outs.

// A rotary knob without a text box, drawn by the shared DialLookAndFeel.
void styleKnob (juce::Slider& knob);

// A transparent, centred read-out that edits in place on a single or double click.
void styleValueLabel (juce::Label& label);

// The read-out text of a knob's value by a read-out rule of the parameter table (the rule of the
// knob's parameter); with the knob's decimals for ValueText::none.
juce::String formatValueText (Parameters::ValueText rule, const juce::Slider& knob);
juce::String formatValueText (Parameters::ValueText rule, const juce::Slider& knob, double value);

// What a screen reader calls a parameter's knob: its section and its caption ("Compression
// Threshold"), or the parameter's name where the caption is the section's own ("Input Gain").
juce::String knobTitle (Parameters::Index);

// Makes the read-out apply what the user types into it to the knob; it then shows the knob's own
// text of its value (Slider::getTextFromValue). `parameter`, the knob's
// parameter, hears the typed change as one gesture, as a host recording automation needs it.
void attachValueLabel (juce::Label& label, juce::Slider& knob, juce::RangedAudioParameter* parameter);

// Sets the knob to the number the read-out starts with (0 when none), clamped to the knob's
// range, and shows the knob's resulting value. A change is wrapped in a begin and an end of a
// change gesture of `parameter` (if there is one); the knob passes it on in between.
void applyValueLabelText (juce::Label& label, juce::Slider& knob, juce::RangedAudioParameter* parameter);
