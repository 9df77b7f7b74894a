#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Calls a refresh in step with the vertical blank of the window a component is in, at most every
// given interval and only while the component is on screen. The window's vertical-blank timer
// wakes the message thread anyway (to paint), so riding on it costs no wake-up of its own, as a
// timer would.
//
// Whether the window is minimised is a question to the display server (a round trip on X11):
// it is asked at most every minimisedCheckMilliseconds, not at every vertical blank as
// Component::isShowing() would.
class VerticalBlankRefresher
{
public:
    // The component must outlive this object.
    VerticalBlankRefresher (juce::Component& owner, double minIntervalMilliseconds, std::function<void()> refresh);

    static constexpr double minimisedCheckMilliseconds = 250.0;

    // How many times it has called the refresh.
    int getRefreshCount() const noexcept  { return refreshCount; }

private:
    void onVerticalBlank();
    bool isVisibleUpToTheWindow() const;

    juce::Component& owner;
    const double minInterval;
    std::function<void()> refresh;

    double lastRefresh = 0.0, lastMinimisedCheck = 0.0;
    bool minimised = false;
    int refreshCount = 0;

    // Last, so that it stops calling before anything else goes.
    juce::VBlankAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (VerticalBlankRefresher)
};
