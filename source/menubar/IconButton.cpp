#include "IconButton.h"

#include "editor/PanelFonts.h"

#include <cmath>

IconButton::IconButton (const juce::String& name)
    : juce::Button (name)
{
}

void IconButton::setLabelText (const juce::String& newText)
{
    labelText = newText;
    repaint();
}

void IconButton::setIcon (std::unique_ptr<juce::Drawable> newIcon)
{
    icon = std::move (newIcon);
    repaint();
}

void IconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (labelText.isNotEmpty())
        paintLabelled (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    else
        paintIconOnly (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void IconButton::paintLabelled (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto f = juce::jmax (w - 1.0f, 0.0f);
    const auto fh = juce::jmax (h - 1.0f, 0.0f);
    const juce::Rectangle<float> box (0.5f, 0.5f, f, fh);

    g.setColour (juce::Colour (down ? 0xff3b4045 : highlighted ? 0xff30363b : 0xff181e24));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (juce::Colour (0xff384452));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);

    const auto x0 = 0.5f + 0.1f * f;
    const auto cw = juce::jmax (0.8f * f, 0.0f);
    const auto ch = fh;
    const auto font = PanelFonts::bold (juce::jmax (0.5f * fh, 11.0f));

    float iw = 0.0f, ih = 0.0f;
    if (useFixedIconSize)
    {
        iw = juce::jmin (cw, iconWidth);
        ih = juce::jmin (ch, iconHeight);
    }
    else
    {
        iw = ih = juce::jmin (0.22f * cw, 0.5f * ch);
    }

    const auto gap = juce::jmax (0.04f * f, 6.0f);
    const auto tw = PanelFonts::stringWidth (font, labelText);
    const auto cx = x0 + cw / 2.0f;

    float start = cx - tw / 2.0f;

    if (icon != nullptr)
    {
        start = cx - (iw + gap + tw) / 2.0f;
        icon->drawWithin (g, { start, 0.5f + ch / 2.0f - ih / 2.0f, iw, ih }, juce::RectanglePlacement::centred, 1.0f);
        start += iw + gap;
    }

    const int textX = (int) std::lround (start);
    g.setColour (juce::Colour (0xffdce6f0));
    g.setFont (font);
    g.drawFittedText (labelText, textX, 0, getWidth() - textX - 6, getHeight(), juce::Justification::centredLeft, 1);
}

void IconButton::paintIconOnly (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> area (0.03f * w, 0.03f * h, 0.94f * w, 0.94f * h);
    const auto ring = area.reduced (0.08f * area.getWidth(), 0.08f * area.getHeight());

    if (highlighted || down)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (down ? 60 : 40)));
        g.fillEllipse (ring);
        g.setColour (juce::Colour (down ? 0x788296af : 0x528296af));
        g.drawEllipse (ring, juce::jmax (0.03f * h, 1.0f));
    }

    if (icon == nullptr)
        return;

    const auto side = 0.62f * juce::jmin (area.getWidth(), area.getHeight());
    const auto iw = useFixedIconSize ? juce::jmin (area.getWidth(), iconWidth) : side;
    const auto ih = useFixedIconSize ? juce::jmin (area.getHeight(), iconHeight) : side;

    icon->drawWithin (g, juce::Rectangle<float> (iw, ih).withCentre (area.getCentre()), juce::RectanglePlacement::centred, 1.0f);
}
