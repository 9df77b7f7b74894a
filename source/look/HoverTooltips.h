#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Tooltips for every control inside a window, with a tooltip window that exists only while the
// mouse is over a control that has a tip. A tooltip window polls the mouse for as long as it
// lives, which would cost an open editor more than its meters do; and a plug-in's host shows no
// tooltips of its own inside the plug-in's window.
class HoverTooltips : private juce::MouseListener
{
public:
    HoverTooltips() = default;
    ~HoverTooltips() override;

    // Watches every component inside `window` (the editor), now and later added.
    void attachTo (juce::Component& window);

    bool isShowingWindow() const noexcept  { return tooltipWindow != nullptr; }

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    static bool hasTip (juce::Component*);

    juce::Component::SafePointer<juce::Component> owner;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverTooltips)
};
