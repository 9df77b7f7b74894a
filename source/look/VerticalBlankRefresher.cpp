/*
 * Each vertical blank of the owner's window runs onVerticalBlank. It returns early unless the
 * owner and all its parents are visible, it has a window, the interval has passed and the window
 * is not minimised; otherwise it stamps the time, counts and refreshes.
 */
#include "VerticalBlankRefresher.h"

VerticalBlankRefresher::VerticalBlankRefresher (juce::Component& c, double minIntervalMilliseconds, std::function<void()> r)
    : owner (c),
      minInterval (minIntervalMilliseconds),
      refresh (std::move (r)),
      attachment (&c, std::function<void()> ([this] { onVerticalBlank(); }))
{
}

bool VerticalBlankRefresher::isVisibleUpToTheWindow() const
{
    for (auto* c = &owner; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return owner.getPeer() != nullptr;
}

void VerticalBlankRefresher::onVerticalBlank()
{
    if (! isVisibleUpToTheWindow())
        return;

    const double now = juce::Time::getMillisecondCounterHiRes();

    if (now - lastRefresh < minInterval)
        return;

    // The minimised check comes after the interval test, so blanks skipped by the interval never
    // ask the display server. The peer is non-null here because the visibility check required one.
    if (now - lastMinimisedCheck >= minimisedCheckMilliseconds)
    {
        lastMinimisedCheck = now;
        minimised = owner.getPeer()->isMinimised();
    }

    if (minimised)
        return;

    lastRefresh = now;
    ++refreshCount;
    refresh();
}
