/*
 * Draws a section's bypass toggle as a power symbol inside a dark disc, and gives it an accessible
 * name and a tooltip. The toggle state means "bypassed", so paintButton lights the symbol green
 * only while that state is off. The rim colour shows keyboard focus first, and hover only when the
 * switch has no focus.
 */
#include "BypassSwitch.h"

#include <algorithm>
#include <cmath>

BypassSwitch::BypassSwitch (const juce::String& name)
    : sectionName (name)
{
    // Title and name are both "<section> bypass", so the accessible name says what toggling does.
    setTitle (sectionName + " bypass");
    setName (sectionName + " bypass");
    // Focusable, so the switch can be toggled from the keyboard; the focus then shows as a green
    // rim in paintButton.
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// Built each time it is asked for, so the text follows the current state rather than the state at
// construction.
juce::String BypassSwitch::getTooltip()
{
    return getToggleState() ? sectionName + " is bypassed: click to switch it on"
                            : sectionName + " is on: click to bypass it";
}

void BypassSwitch::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // Inverted because on means bypassed: the symbol is lit while the section runs.
    const bool active = ! getToggleState();
    // The smaller side sets the size so the disc stays round: a 40 x 30 switch draws in a centred
    // 30 x 30 square.
    const auto side = (float) std::min (getWidth(), getHeight());
    const auto area = getLocalBounds().toFloat().withSizeKeepingCentre (side, side);
    const auto centre = area.getCentre();

    // The case: a small dark disc with a rim, like the knobs' outer discs.
    const auto disc = area.reduced (0.04f * side);
    g.setColour (juce::Colour (0xff080a0d));
    g.fillEllipse (disc);
    // Focus takes precedence over hover for the rim colour.
    g.setColour (hasKeyboardFocus (false) ? juce::Colour (0xb04eff24) : juce::Colour (isMouseOver ? 0xff4a5868 : 0xff313b47));
    g.drawEllipse (disc, std::max (1.0f, 0.07f * side));

    // The power symbol: an open ring and a stroke through its gap.
    const float r = 0.24f * side;
    const float thickness = std::max (1.0f, 0.085f * side);
    const float gapAngle = 0.65f;
    juce::Path ring;
    // Arc angles run clockwise from 12 o'clock, so going from 0.65 to 2π − 0.65 leaves a gap of
    // 1.3 radians centred on the top, where the stroke passes.
    ring.addCentredArc (centre.x, centre.y, r, r, 0.0f, gapAngle, juce::MathConstants<float>::twoPi - gapAngle, true);
    juce::Path stroke;
    // The stroke starts 1.25 r above the centre, outside the ring, and ends 0.2 r above it, inside
    // the ring.
    stroke.startNewSubPath (centre.x, centre.y - 1.25f * r);
    stroke.lineTo (centre.x, centre.y - 0.2f * r);

    auto colour = active ? juce::Colour (0xff2cfa20) : juce::Colour (0xff56616d);
    if (isButtonDown)
        colour = colour.darker (0.3f);
    else if (isMouseOver)
        colour = colour.brighter (0.25f);

    const juce::PathStrokeType style (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // Wide, faint strokes are drawn first so that the solid strokes drawn after them sit on top of
    // the glow.
    if (active)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 50));
        const juce::PathStrokeType glow (2.6f * thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.strokePath (ring, glow);
        g.strokePath (stroke, glow);
    }

    g.setColour (colour);
    g.strokePath (ring, style);
    g.strokePath (stroke, style);
}
