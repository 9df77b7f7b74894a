#include "KnobStyling.h"

#include "DialLookAndFeel.h"
#include "dsp/ExactlyEqual.h"
#include "processor/Parameters.h"

#include <cmath>
#include <memory>

namespace
{
juce::String rounded (double v, const char* unit)
{
    return juce::String (std::lround (v)) + unit;
}
} // namespace

void styleKnob (juce::Slider& knob)
{
    auto& lookAndFeel = getDialLookAndFeel();
    if (&knob.getLookAndFeel() != &lookAndFeel)
        knob.setLookAndFeel (&lookAndFeel);

    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);

    // Changing the text box rebuilds it, so only when something differs.
    if (knob.getTextBoxPosition() != juce::Slider::NoTextBox || ! knob.isTextBoxEditable()
        || knob.getTextBoxWidth() != 0 || knob.getTextBoxHeight() != 0)
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    knob.setNumDecimalPlacesToDisplay (1);
}

void styleValueLabel (juce::Label& label)
{
    label.setJustificationType (juce::Justification::centred);

    label.setColour (juce::Label::textColourId, juce::Colour (0xdcdfe5ee));
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0x640e141c));
    label.setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    label.setColour (juce::TextEditor::textColourId, juce::Colour (0xdcdfe5ee));
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x6e0e141c));
    label.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x464eff24));
    label.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));

    label.setBorderSize ({ 1, 10, 1, 10 });
    label.setMinimumHorizontalScale (0.7f);
    label.setEditable (true, true, false);
}

juce::String formatValueText (Parameters::ValueText rule, const juce::Slider& knob)
{
    return formatValueText (rule, knob, knob.getValue());
}

juce::String knobTitle (Parameters::Index index)
{
    const auto& info = Parameters::info (index);
    const juce::String section (Parameters::sectionName (info.section));
    return section == info.caption ? juce::String (info.name) : section + " " + info.caption;
}

juce::String formatValueText (Parameters::ValueText rule, const juce::Slider& knob, double v)
{
    switch (rule)
    {
        case Parameters::ValueText::decibels:      return (v > 0.0 ? "+" : "") + juce::String (v, 1) + " dB";
        case Parameters::ValueText::ratio:         return juce::String (v, 1) + " : 1";
        case Parameters::ValueText::milliseconds:  return rounded (v, " ms");
        case Parameters::ValueText::hertz:         return rounded (v, " Hz");
        case Parameters::ValueText::percent:       return rounded (v, " %");
        case Parameters::ValueText::none:          break;
    }

    const int places = knob.getNumDecimalPlacesToDisplay();
    return juce::String (v, places > 0 ? places : 1);
}

void attachValueLabel (juce::Label& label, juce::Slider& knob, juce::RangedAudioParameter* parameter)
{
    // The text the read-out showed when editing began. Closing the editor with that text still in
    // it (Escape, or Return without typing) changes nothing: applying the rounded display text
    // would quietly move the knob, e.g. an attack of 0.4 ms to the 0.1 ms minimum.
    auto textWhenOpened = std::make_shared<juce::String>();

    label.onEditorShow = [&label, textWhenOpened]
    {
        *textWhenOpened = label.getText();

        if (auto* editor = label.getCurrentTextEditor())
            if (editor->getJustificationType() != juce::Justification::centred)
                editor->setJustification (juce::Justification::centred);
    };

    label.onEditorHide = [&label, &knob, parameter, textWhenOpened]
    {
        if (label.getText() == *textWhenOpened)
            label.setText (knob.getTextFromValue (knob.getValue()), juce::dontSendNotification);
        else
            applyValueLabelText (label, knob, parameter);
    };
}

void applyValueLabelText (juce::Label& label, juce::Slider& knob, juce::RangedAudioParameter* parameter)
{
    const auto text = label.getText().trim();

    if (text.isNotEmpty())
    {
        const double typed = juce::jlimit (knob.getMinimum(), knob.getMaximum(), text.getDoubleValue());

        // A host in touch or latch mode records only what comes inside a gesture, as a drag does.
        // The knob tells its attachment at once, so that the value lands between begin and end.
        // A value the parameter holds already makes no gesture.
        if (parameter == nullptr)
        {
            knob.setValue (typed, juce::sendNotificationSync);
        }
        else if (! exactlyEqual (parameter->convertFrom0to1 (parameter->convertTo0to1 ((float) typed)),
                                 parameter->convertFrom0to1 (parameter->getValue())))
        {
            parameter->beginChangeGesture();
            knob.setValue (typed, juce::sendNotificationSync);
            parameter->endChangeGesture();
        }
    }

    label.setText (knob.getTextFromValue (knob.getValue()), juce::dontSendNotification);
}
