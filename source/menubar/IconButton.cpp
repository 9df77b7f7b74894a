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

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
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

    // The label is centred on the content box, the middle 80 % of the button.
    const auto x0 = 0.5f + 0.1f * f;
    const auto cw = juce::jmax (0.8f * f, 0.0f);
    const auto font = PanelFonts::bold (juce::jmax (0.5f * fh, 11.0f));
    const auto start = x0 + cw / 2.0f - PanelFonts::stringWidth (font, labelText) / 2.0f;

    const int textX = (int) std::lround (start);
    g.setColour (juce::Colour (0xffdce6f0));
    g.setFont (font);
    g.drawFittedText (labelText, textX, 0, getWidth() - textX - 6, getHeight(), juce::Justification::centredLeft, 1);
}
