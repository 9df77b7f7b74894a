#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A flat button of the menu bar: a rounded box with its label centred in it.
class IconButton : public juce::Button
{
public:
    explicit IconButton (const juce::String& name);

    // Repaints only when the text changes: the bar sets it on every tick of its timer.
    void setLabelText (const juce::String& newText);
    const juce::String& getLabelText() const noexcept  { return labelText; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::String labelText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
