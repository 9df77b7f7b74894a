#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A flat button of the menu bar: a rounded box with an optional icon and a label, or, with no
// label, a round icon-only button that shows its ring only under the mouse.
class IconButton : public juce::Button
{
public:
    explicit IconButton (const juce::String& name);

    // Repaints even when the text is unchanged: the bar relies on that for its regular refresh.
    void setLabelText (const juce::String& newText);
    const juce::String& getLabelText() const noexcept  { return labelText; }

    void setIcon (std::unique_ptr<juce::Drawable> newIcon);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // When set, the icon is drawn in a box of iconWidth x iconHeight (clipped to the space there
    // is); assign, then repaint.
    bool useFixedIconSize = false;
    float iconWidth = 0.0f, iconHeight = 0.0f;

private:
    void paintLabelled (juce::Graphics&, bool highlighted, bool down);
    void paintIconOnly (juce::Graphics&, bool highlighted, bool down);

    juce::String labelText;
    std::unique_ptr<juce::Drawable> icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
