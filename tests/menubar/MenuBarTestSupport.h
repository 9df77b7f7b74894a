#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "editor/QuenfieldAudioProcessorEditor.h"
#include "menubar/MenuBar.h"
#include "processor/QuenfieldAudioProcessor.h"

// Reaches into the bar for what its painting and its menus use.
struct MenuBarTestAccess
{
    static IconButton& presetButton (MenuBar& b)               { return b.presetButton; }
    static IconButton& saveButton (MenuBar& b)                 { return b.saveButton; }
    static MenuBarLookAndFeel& menuLookAndFeel (MenuBar& b)    { return *b.menuLookAndFeel; }
    static juce::PopupMenu presetMenu (const MenuBar& b, const juce::StringArray& userNames)  { return b.createPresetMenu (userNames); }
    static juce::Rectangle<float> logoArea (const MenuBar& b)  { return b.getLogoArea(); }
    static juce::Rectangle<int> productNameArea (const MenuBar& b)  { return b.getProductNameArea(); }
    static juce::Rectangle<int> makerNameArea (const MenuBar& b)    { return b.getMakerNameArea(); }
};

namespace menutest
{
inline MenuBar* barOf (QuenfieldAudioProcessorEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* bar = dynamic_cast<MenuBar*> (child))
            return bar;

    return nullptr;
}

inline const juce::String arrow = juce::String::fromUTF8 ("  \xe2\x96\xbe");

// Called at every turn of pumpUntil's loop when set.
inline std::function<void()>& pumpHook()
{
    static std::function<void()> hook;
    return hook;
}

// Runs the message loop until the condition holds, for at most the given time.
template <typename Condition>
bool pumpUntil (Condition&& condition, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        if (pumpHook())
            pumpHook()();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

// Runs the message loop for a while.
inline void pumpFor (int milliseconds)
{
    pumpUntil ([] { return false; }, milliseconds);
}

inline juce::AlertWindow* topDialog()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

// The dialog on top once one with this title is, or null after the time-out.
inline juce::AlertWindow* waitForDialog (const juce::String& title, int timeoutMs = 10000)
{
    pumpUntil ([&] { return topDialog() != nullptr && topDialog()->getName() == title; }, timeoutMs);
    auto* dialog = topDialog();
    return dialog != nullptr && dialog->getName() == title ? dialog : nullptr;
}

// The message under the title, as the dialog tells accessibility clients.
inline juce::String messageOf (const juce::AlertWindow& dialog)
{
    return dialog.getDescription().fromFirstOccurrenceOf (dialog.getName() + ". ", false, false);
}

inline bool noDialogOpen()
{
    return topDialog() == nullptr;
}

inline bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}
} // namespace menutest
