#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What a meter gives screen readers: a progress bar whose value is read-only text, worked out
// afresh whenever a client asks, since meters send no events.
inline std::unique_ptr<juce::AccessibilityHandler> createMeterAccessibilityHandler (juce::Component& meter,
                                                                                    std::function<juce::String()> text)
{
    struct ReadOnlyText : juce::AccessibilityTextValueInterface
    {
        explicit ReadOnlyText (std::function<juce::String()> t) : text (std::move (t)) {}

        bool isReadOnly() const override                      { return true; }
        juce::String getCurrentValueAsString() const override  { return text(); }
        void setValueAsString (const juce::String&) override   {}

        std::function<juce::String()> text;
    };

    return std::make_unique<juce::AccessibilityHandler> (meter, juce::AccessibilityRole::progressBar,
                                                         juce::AccessibilityActions{},
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<ReadOnlyText> (std::move (text)) });
}
