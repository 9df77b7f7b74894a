/*
 * Draws the menu bar's flat buttons: a rounded box whose fill and border follow the toggle,
 * pressed and hover states, then either a drawn arrow or the centred text label. The setters store
 * the label or symbol and repaint only when the value changes. paintButton draws the box and then
 * hands over to drawSymbol when a symbol is set, so the label is never drawn for a symbol button.
 * Disabling a button fades every part of it by the same alpha.
 */
#include "IconButton.h"

#include "look/PanelFonts.h"

#include <cmath>

IconButton::IconButton (const juce::String& name)
    : juce::Button (name)
{
}

void IconButton::setLabelText (const juce::String& newText)
{
    if (newText == labelText)
        return;

    labelText = newText;
    repaint();
}

void IconButton::setSymbol (Symbol newSymbol)
{
    // Same early return as for the label: an unchanged symbol costs no repaint.
    if (newSymbol == symbol)
        return;

    symbol = newSymbol;
    repaint();
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The box is inset by half a pixel and one pixel smaller, so the 1-pixel border falls on whole
    // pixels; jmax keeps it non-negative for an empty button. A 40-pixel-wide button gets a box
    // from 0.5 to 39.5.
    const auto f = juce::jmax (w - 1.0f, 0.0f);
    const auto fh = juce::jmax (h - 1.0f, 0.0f);
    const juce::Rectangle<float> box (0.5f, 0.5f, f, fh);

    // Nothing to do: the box stays, faded, so that the bar keeps its shape.
    const float alpha = isEnabled() ? 1.0f : 0.35f;
    // A disabled button drops hover and press, so it shows only its resting fill, faded.
    highlighted = highlighted && isEnabled();
    down = down && isEnabled();

    // The toggle state picks the pair of colours; within each pair, pressed wins over hover.
    const auto fill = getToggleState() ? juce::Colour (down ? 0xff34496a : highlighted ? 0xff2f4260 : 0xff27374d)
                                       : juce::Colour (down ? 0xff3b4045 : highlighted ? 0xff30363b : 0xff181e24);
    g.setColour (fill.withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (juce::Colour (getToggleState() ? 0xff4f6b8f : 0xff384452).withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);

    const auto ink = juce::Colour (0xffdce6f0).withMultipliedAlpha (alpha);

    if (symbol != Symbol::none)
    {
        drawSymbol (g, box, ink);
        return;
    }

    // The label is centred on the content box, the middle 80 % of the button.
    const auto x0 = 0.5f + 0.1f * f;
    const auto cw = juce::jmax (0.8f * f, 0.0f);
    const auto font = PanelFonts::bold (juce::jmax (0.5f * fh, 11.0f));
    // Worked example, 100 by 30: f = 99, x0 = 10.4, cw = 79.2, so the centre is at 50, and a
    // 30-pixel label starts at 35. The font is 14.5 high, with a floor of 11 on short buttons.
    const auto start = x0 + cw / 2.0f - PanelFonts::stringWidth (font, labelText) / 2.0f;

    const int textX = (int) std::lround (start);
    g.setColour (ink);
    g.setFont (font);
    // The text may run from textX to 6 pixels before the right edge; drawFittedText squeezes or
    // cuts a longer label to one line.
    g.drawFittedText (labelText, textX, 0, getWidth() - textX - 6, getHeight(), juce::Justification::centredLeft, 1);
}

void IconButton::drawSymbol (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour) const
{
    // A curved arrow turning back to the left (undo), or its mirror image (redo).
    const auto side = 0.62f * juce::jmin (box.getWidth(), box.getHeight());
    const auto c = box.getCentre();
    // On a 40 by 30 button the box is 39 by 29, so side = 17.98 and r = 6.8.
    const auto r = 0.38f * side;

    juce::Path arc;
    // JUCE measures arc angles clockwise from twelve o'clock. The arc runs from just below three
    // o'clock, back over the top, to nine o'clock, with its centre lowered by 0.12 side.
    arc.addCentredArc (c.x, c.y + 0.12f * side, r, r, 0.0f, 0.62f * juce::MathConstants<float>::pi,
                       -0.5f * juce::MathConstants<float>::pi, true);

    juce::Path arrow;
    // The start gets no arrowhead; the end gets one 0.42 side wide and 0.32 side long. The stroke
    // is never thinner than one pixel.
    juce::PathStrokeType (juce::jmax (1.0f, 0.11f * side), juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokeWithArrowheads (arrow, arc, 0.0f, 0.0f, 0.42f * side, 0.32f * side);

    // Redo mirrors the undo arrow left to right about the box's centre.
    if (symbol == Symbol::redo)
        arrow.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, c.x, c.y));

    g.setColour (colour);
    g.fillPath (arrow);
}
