#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A panel knob that the keyboard can reach and move: Tab brings it the focus, the arrow keys move
// it by a hundredth of its travel, Page Up and Page Down by a tenth, Home and End to its ends. Each
// key press reaches the host as one change gesture, as a drag does. A ring shows the focus.
class Knob : public juce::Slider
{
public:
    Knob();

    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void focusGained (FocusChangeType) override  { repaint(); }
    void focusLost (FocusChangeType) override    { repaint(); }

    // Where a key takes the value; the current value for a key the knob does not use.
    double valueAfterKey (const juce::KeyPress&);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
