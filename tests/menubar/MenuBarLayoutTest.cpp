// The bar's layout and painting numbers, its menu metrics and the preset label's rules.
#include "MenuBarTestSupport.h"
#include "../processor/ProcessorTestHelpers.h"

using Access = MenuBarTestAccess;
using R = juce::Rectangle<int>;
using menutest::arrow;

// The size 1456 by 69 matches an editor of 1456 by 728 whose bar takes 0.095 of its height, as
// OnScreenEditor computes it: 0.095 × 728 = 69.16, truncated to 69.
TEST (MenuBarLayout, FollowsTheBarsSizeAtTheEditorsUsualSize)
{
    MenuBar bar;
    bar.setSize (1456, 69);

    // The metrics are read straight after setSize with no painting in between, so resizing alone
    // must set them.
    const auto& menu = Access::menuLookAndFeel (bar);
    EXPECT_FLOAT_EQ (menu.itemFontHeight, 19.32f);
    EXPECT_FLOAT_EQ (menu.headerFontHeight, 22.08f);
    EXPECT_EQ (menu.itemHeight, 23);

    // Both buttons share a top of 8 and a height of 46; the preset button ends at 449 + 349 = 798,
    // leaving a 14-pixel gap before the save button at 812.
    EXPECT_EQ (Access::presetButton (bar).getBounds(), R (449, 8, 349, 46));
    EXPECT_EQ (Access::saveButton (bar).getBounds(), R (812, 8, 124, 46));
    // Both name areas are 728 wide; the maker's name sits 4 to the right of the product's and 29
    // lower.
    EXPECT_EQ (Access::productNameArea (bar), R (96, 8, 728, 69));
    EXPECT_EQ (Access::makerNameArea (bar), R (100, 37, 728, 69));

    // The logo area is a float rectangle, so it is compared within 1e-3 rather than exactly.
    const auto logo = Access::logoArea (bar);
    EXPECT_NEAR (logo.getX(), 29.12f, 1e-3f);
    EXPECT_NEAR (logo.getY(), 3.243f, 1e-3f);
    EXPECT_NEAR (logo.getWidth(), 62.1f, 1e-3f);
    EXPECT_NEAR (logo.getHeight(), 62.1f, 1e-3f);
}

TEST (MenuBarLayout, ButtonsKeepAMarginAndAMinimumHeightOnLowBars)
{
    // At 40 the margin reaches its floor of 6; at 20 the buttons reach theirs and overhang the bar.
    const struct { int height; int top; int buttonHeight; } cases[] = { { 40, 6, 24 }, { 20, 6, 18 } };

    // Each case builds a fresh bar, so nothing from an earlier size carries over.
    for (const auto& c : cases)
    {
        MenuBar bar;
        bar.setSize (800, c.height);
        EXPECT_EQ (Access::presetButton (bar).getY(), c.top) << c.height;
        // At a height of 20 the buttons run from 6 to 6 + 18 = 24, overhanging the bar by 4.
        EXPECT_EQ (Access::presetButton (bar).getHeight(), c.buttonHeight) << c.height;
        EXPECT_EQ (Access::saveButton (bar).getHeight(), c.buttonHeight) << c.height;
    }
}

TEST (MenuBarLabel, ShowsTheCurrentPresetWithTheModifiedMark)
{
    QuenfieldAudioProcessor processor;
    MenuBar bar;
    const auto label = [&] { return Access::presetButton (bar).getLabelText(); };

    // Before setProcessor and right after it, with nothing loaded, the label reads plain
    // "Presets".
    EXPECT_EQ (label(), "Presets" + arrow);
    bar.setProcessor (&processor);
    EXPECT_EQ (label(), "Presets" + arrow);

    testhelpers::setParam (processor, "satDrive", 3.0f);
    // refresh stands in for the bar's own timer, so the label updates without running a message
    // loop.
    bar.refresh();
    EXPECT_EQ (label(), "Presets *" + arrow);

    processor.presets.loadFactoryPreset ("Warm");
    bar.refresh();
    EXPECT_EQ (label(), "Warm" + arrow);

    // "Preset" is the name a save gives a name made only of dropped characters: a preset like any
    // other, not the absence of one.
    processor.presets.setCurrentPreset ("Preset", true, false);
    bar.refresh();
    EXPECT_EQ (label(), "Preset" + arrow);
    testhelpers::setParam (processor, "satDrive", 4.0f);
    bar.refresh();
    EXPECT_EQ (label(), "Preset *" + arrow);
    // The name is shown as given, not folded to the case of the earlier "Preset".
    processor.presets.setCurrentPreset ("preset", true, false);
    bar.refresh();
    EXPECT_EQ (label(), "preset" + arrow);
}

TEST (MenuBarLabel, FollowsTheProcessorOnScreen)
{
    if (! menutest::hasDisplay())
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";

    QuenfieldAudioProcessor processor;
    MenuBar bar;
    bar.setProcessor (&processor);
    bar.setSize (1456, 69);
    // Here refresh is never called: the label must follow the processor through the message loop
    // alone, within pumpUntil's 10-second default.
    bar.addToDesktop (0);
    bar.setVisible (true);

    processor.presets.loadFactoryPreset ("Rock");
    EXPECT_TRUE (menutest::pumpUntil ([&] { return Access::presetButton (bar).getLabelText() == "Rock" + arrow; }));
}

TEST (MenuBarButtons, DoNothingBeforeTheBarHasAProcessor)
{
    if (! menutest::hasDisplay())
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";

    MenuBar bar;
    bar.setSize (1456, 69);

    Access::presetButton (bar).triggerClick();
    Access::saveButton (bar).triggerClick();
    // The 200 ms pump lets any click handling that runs asynchronously finish before the check
    // that no menu or dialog went modal.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST (MenuLookAndFeel, RowsTakeTheBarsItemHeightAndTinyMenusStillDraw)
{
    MenuBarLookAndFeel lookAndFeel;
    lookAndFeel.setMetricsFromHeight (40.0f);

    // Whatever row height the menu asks for.
    int width = 0, height = 0;
    lookAndFeel.getIdealPopupMenuItemSize ("Warm", false, 99, width, height);
    EXPECT_EQ (height, 13);
    EXPECT_GT (width, 0);
    // With the separator argument true, the row gets the shorter height of 6.
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 99, width, height);
    EXPECT_EQ (height, 6);

    // Every size clamps at zero: no assertion, no failure.
    for (int side : { 4, 0 })
    {
        // The image stays 4 by 4 while the area shrinks, so the zero case draws an empty area into
        // a valid context.
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        juce::Graphics g (image);
        const juce::Rectangle<int> area (side, side);
        lookAndFeel.drawPopupMenuBackground (g, side, side);
        // This call covers an active, highlighted, ticked item with a sub-menu; the next covers a
        // separator.
        lookAndFeel.drawPopupMenuItem (g, area, false, true, true, true, true, "Warm", {}, nullptr, nullptr);
        lookAndFeel.drawPopupMenuItem (g, area, true, true, false, false, false, {}, {}, nullptr, nullptr);
        lookAndFeel.drawPopupMenuSectionHeader (g, area, "Factory Presets");
    }
}
