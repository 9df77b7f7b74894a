/*
 * Draws the preset menu for the menu bar: a dark framed background, items with a highlight, bold
 * text for the ticked item and a chevron for sub-menus, and upper-case section headers. Font
 * heights and item height are not fixed. setMetricsFromHeight derives them from the bar's height,
 * and MenuBar calls it on resize and again before showing a menu. getIdealPopupMenuItemSize then
 * gives every non-separator item that height, whatever height the menu passes in.
 */
#include "MenuBarLookAndFeel.h"

#include "look/PanelFonts.h"

#include <cmath>

void MenuBarLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The background is inset one pixel on each side; jmax keeps it non-negative on a tiny menu.
    const juce::Rectangle<float> box (1.0f, 1.0f, (float) juce::jmax (width - 2, 0), (float) juce::jmax (height - 2, 0));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff101112), 0.0f, 0.0f,
                                             juce::Colour (0xff0f1011), 0.0f, (float) height, false));
    g.fillRect (box);

    g.setColour (juce::Colour (0xff384452));
    g.drawRect (box, 1.0f);

    g.setColour (juce::Colour (0xb44e4f51));
    // A second, fainter frame three pixels inside the first.
    g.drawRect (juce::Rectangle<float> (3.0f, 3.0f, (float) juce::jmax (width - 6, 0), (float) juce::jmax (height - 6, 0)), 1.0f);
}

void MenuBarLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool /*isActive*/, bool isHighlighted,
                                            bool isTicked, bool hasSubMenu, const juce::String& text,
                                            const juce::String& /*shortcutKeyText*/,
                                            const juce::Drawable* /*icon*/, const juce::Colour* /*textColour*/)
{
    // One pixel line at mid-height, 8 pixels in from each side, drawn only when the row is wider
    // than 16 pixels.
    if (isSeparator)
    {
        g.setColour (juce::Colour (0xff2a333d));
        const int x1 = area.getX() + 8;
        const int x2 = area.getX() + area.getWidth() - 8;

        if (x2 > x1)
            g.fillRect (x1, area.getY() + area.getHeight() / 2, x2 - x1, 1);

        return;
    }

    // The row is inset 4 pixels across and 1 pixel down, and it is also the highlight area.
    const juce::Rectangle<int> row (area.getX() + 4, area.getY() + 1,
                                    juce::jmax (area.getWidth() - 8, 0), juce::jmax (area.getHeight() - 2, 0));

    auto textColour = juce::Colour (0xf0e6eef2);

    if (isHighlighted)
    {
        const auto white = juce::Colour (0x28ffffff);
        g.setGradientFill (juce::ColourGradient (white, row.getTopLeft().toFloat(), white, row.getBottomRight().toFloat(), false));
        g.fillRect (row);
        textColour = juce::Colours::white;
    }

    // The current preset is told apart by the bold face alone.
    g.setColour (textColour);
    // A ticked item gets the bold face, and no tick mark is drawn.
    g.setFont (PanelFonts::make (itemFontHeight, isTicked));
    g.drawText (text, juce::Rectangle<int> (row.getX() + 12, row.getY(), juce::jmax (row.getWidth() - 24, 0), row.getHeight()),
                juce::Justification::centredLeft, true);

    if (hasSubMenu)
    {
        // The chevron's tip is 12.5 pixels in from the row's right edge; it is 4.5 pixels deep and
        // 8 pixels tall, centred on the row.
        const auto right = (float) (row.getX() + row.getWidth());
        const auto cy = (float) (row.getY() + row.getHeight() / 2);

        juce::Path chevron;
        chevron.startNewSubPath (right - 17.0f, cy - 4.0f);
        chevron.lineTo (right - 12.5f, cy);
        chevron.lineTo (right - 17.0f, cy + 4.0f);

        g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void MenuBarLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     const juce::String& sectionName)
{
    g.setColour (juce::Colours::white);
    g.setFont (PanelFonts::bold (headerFontHeight));
    g.drawText (sectionName.toUpperCase(),
                juce::Rectangle<int> (area.getX() + 10, area.getY(), juce::jmax (area.getWidth() - 20, 0), juce::jmax (area.getHeight(), 0)),
                juce::Justification::centredLeft, true);
}

juce::Font MenuBarLookAndFeel::getPopupMenuFont()
{
    return PanelFonts::plain (itemFontHeight);
}

void MenuBarLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                    int standardMenuItemHeight,
                                                    int& idealWidth, int& idealHeight)
{
    // The base class works out the width from the text; only the height is replaced, 6 pixels for
    // a separator and itemHeight for everything else.
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    idealHeight = isSeparator ? 6 : itemHeight;
}

void MenuBarLookAndFeel::setMetricsFromHeight (float h)
{
    // At a bar height of 50 this gives 14-pixel item text, 16-pixel headers and an item height of
    // lround (16.5) = 17.
    itemFontHeight = 0.28f * h;
    headerFontHeight = 0.32f * h;
    itemHeight = (int) std::lround (0.33f * h);
}
