/*
 * The alert dialogs' look. The constructor sets the dark palette. drawButtonBackground gives every
 * text button the menu bar's rounded box. drawAlertBox moves the dialog's first one or two text
 * buttons into a row near its bottom, fills the gradient background and draws the text centred
 * with no icon. Fixed fonts come from PanelFonts for titles, messages and buttons.
 */
#include "DialogLookAndFeel.h"

#include "look/PanelFonts.h"
#include "look/PanelRounding.h"

#include <cmath>
#include <vector>

namespace
{
using PanelRounding::roundi;

// The same box as the bar's own buttons.
void drawButtonBox (juce::Graphics& g, float w, float h, bool highlighted, bool down)
{
    // Inset by half a pixel so that the one-pixel outline falls on pixel centres. jmax keeps the
    // size from going negative on a button under a pixel across.
    const juce::Rectangle<float> box (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));

    // A pressed button shows the pressed colour even while highlighted.
    g.setColour (juce::Colour (down ? 0xff3b4045 : highlighted ? 0xff30363b : 0xff181e24));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (juce::Colour (0xff384452));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);
}
} // namespace

DialogLookAndFeel::DialogLookAndFeel()
{
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff12161b));
    setColour (juce::AlertWindow::textColourId, juce::Colour (0xdcd2e1eb));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff161c22));
    setColour (juce::TextEditor::textColourId, juce::Colour (0xffeff5ff));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffffffff));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff384452));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff4eff24));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1c232b));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff26303a));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffeff5ff));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffeff5ff));
}

// The colour argument is ignored, so every text button here is drawn with drawButtonBox's fixed
// colours.
void DialogLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    drawButtonBox (g, (float) button.getWidth(), (float) button.getHeight(),
                   shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

juce::Font DialogLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font is nine tenths of the button height, capped at 16. A 30-pixel button gets 16; a
    // 12-pixel one gets 10.8.
    return PanelFonts::bold (juce::jmin (0.9f * (float) buttonHeight, 16.0f));
}

void DialogLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                      const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    const auto W = (float) alert.getWidth();
    const auto H = (float) alert.getHeight();

    // The buttons sit in a row of their own below the text, whatever the framework's layout did.
    std::vector<juce::TextButton*> buttons;
    for (auto* child : alert.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (b);

    // The button row starts at 72% of the height and is 18% tall. With a height of 200, it starts
    // at 144, is 36 tall and ends at 180.
    const int top = roundi (0.72f * H);
    const int height = roundi (0.18f * H);

    if (buttons.size() >= 2)
    {
        // Two buttons are centred about the middle with a gap between them. With a width of 400,
        // each is 120 wide with a gap of 12, and they sit at x 74 and x 206.
        const float bw = 0.3f * W;
        const float gap = 0.03f * W;
        buttons[0]->setBounds (roundi (0.5f * W - bw - gap / 2.0f), top, roundi (bw), height);
        buttons[1]->setBounds (roundi (0.5f * W + gap / 2.0f), top, roundi (bw), height);
    }
    else if (buttons.size() == 1)
    {
        // A single button is 34% of the width and centred. With a width of 400, it sits at x 132
        // and is 136 wide.
        buttons[0]->setBounds (roundi ((W - 0.34f * W) * 0.5f), top, roundi (0.34f * W), height);
    }

    // Only the buttons laid out above are recoloured; any third button keeps the framework's
    // bounds and colour.
    for (size_t i = 0; i < buttons.size() && i < 2; ++i)
        buttons[i]->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff27374d));

    const auto bounds = alert.getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff131415), 0.0f, 0.0f,
                                             juce::Colour (0xff0e0f10), 0.0f, H, false));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (juce::Colour (0xffd2e1eb));
    g.drawRoundedRectangle (bounds, 5.0f, 1.0f);

    // No icon, whatever kind of alert it is: the title says enough.
    const auto layoutWidth = textLayout.getWidth();
    // The text keeps its own layout width and is centred across textArea. It starts a tenth of the
    // area's height below the area's top.
    textLayout.draw (g, { (float) textArea.getX() + ((float) textArea.getWidth() - layoutWidth) / 2.0f,
                          (float) textArea.getY() + 0.1f * (float) textArea.getHeight(),
                          layoutWidth, textLayout.getHeight() });
}

juce::Font DialogLookAndFeel::getAlertWindowTitleFont()
{
    return PanelFonts::bold (20.0f);
}

juce::Font DialogLookAndFeel::getAlertWindowMessageFont()
{
    return PanelFonts::plain (16.0f);
}
