#include "HoverTooltips.h"

HoverTooltips::~HoverTooltips()
{
    tooltipWindow.reset();

    if (owner != nullptr)
        owner->removeMouseListener (this);
}

void HoverTooltips::attachTo (juce::Component& window)
{
    owner = &window;
    window.addMouseListener (this, true);
}

bool HoverTooltips::hasTip (juce::Component* c)
{
    for (; c != nullptr; c = c->getParentComponent())
        if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
            return client->getTooltip().isNotEmpty();

    return false;
}

void HoverTooltips::mouseEnter (const juce::MouseEvent& e)
{
    if (owner == nullptr || ! hasTip (e.eventComponent))
        return;

    // The window lives inside the editor, so that it shows in a host's window too; it takes no
    // clicks, so the control under the mouse keeps them.
    if (tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (owner.getComponent(), 600);
}

void HoverTooltips::mouseExit (const juce::MouseEvent& e)
{
    // Leaving for a child of the same control keeps the window; leaving for anything else (or the
    // window) lets it go, and the next control with a tip makes a new one.
    if (owner == nullptr)
        return;

    const auto position = e.getEventRelativeTo (owner.getComponent()).position.toInt();
    auto* under = owner->getComponentAt (position);

    if (under == nullptr || ! hasTip (under))
        tooltipWindow.reset();
}
