#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A section's bypass switch, in the title row of its box: a power symbol, lit green while the
// section runs and dark while it is bypassed. Its toggle state is the bypass parameter's, so on
// means bypassed; screen readers hear "Tone bypass" with that state, and the tooltip says which
// state it is in and what a click does.
class BypassSwitch : public juce::ToggleButton
{
public:
    explicit BypassSwitch (const juce::String& sectionName);

    juce::String getTooltip() override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    juce::String sectionName;

    // Only while the mouse is over the switch: a tooltip window polls the mouse all the time, which
    // would cost an open editor more than its meters do.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassSwitch)
};
