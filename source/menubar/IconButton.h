#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A flat button of the menu bar: a rounded box with its label, or a drawn symbol, centred in it.
// A button that is on (the A/B slot in use) is filled with the accent colour; a disabled one is
// dimmed.
class IconButton : public juce::Button
{
public:
    explicit IconButton (const juce::String& name);

    enum class Symbol { none, undo, redo };
    void setSymbol (Symbol);

    // Repaints only when the text changes: the bar sets it on every refresh.
    void setLabelText (const juce::String& newText);
    const juce::String& getLabelText() const noexcept  { return labelText; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void drawSymbol (juce::Graphics&, juce::Rectangle<float> box, juce::Colour) const;

    juce::String labelText;
    Symbol symbol = Symbol::none;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
