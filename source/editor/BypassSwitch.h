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

private:
    juce::String sectionName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassSwitch)
};
