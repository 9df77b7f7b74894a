// The editor's size rules: the initial size from the display, the host's resize limits at 2:1,
// the split between menu bar and panel, and what refreshes them.
#include <gtest/gtest.h>

#include "QuenfieldGUITestAccess.h"
#include "editor/QuenfieldAudioProcessorEditor.h"
#include "menubar/MenuBar.h"
#include "processor/QuenfieldAudioProcessor.h"
#include "../menubar/MenuBarTestSupport.h"

using Editor = QuenfieldAudioProcessorEditor;
using R = juce::Rectangle<int>;

TEST (EditorWindow, OpensAtSeventyPercentOfTheUsableDisplayHeight)
{
    // 0.7 x 430 = 301 opens small; 0.7 x 420 = 294 is too small and falls back to the default, as
    // does a machine without a display. Tall displays open the editor above its resize limits.
    const struct { std::optional<float> usableHeight; juce::Point<int> size; } cases[] = {
        { 1040.0f, { 1456, 728 } }, { 1600.0f, { 2240, 1120 } }, { 1143.0f, { 1600, 800 } },
        { 420.0f, { 2400, 1200 } }, { 430.0f, { 602, 301 } },    { std::nullopt, { 2400, 1200 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Editor::getInitialSize (ProductInfo(), c.usableHeight), c.size) << c.usableHeight.value_or (-1.0f);
}

namespace
{
struct EditorChildren
{
    juce::Component* panel = nullptr;
    juce::Component* bar = nullptr;
};

EditorChildren childrenOf (Editor& editor)
{
    // The panel first, the bar above it.
    EXPECT_EQ (editor.getNumChildComponents(), 2);
    return { editor.getChildComponent (0), editor.getChildComponent (1) };
}
} // namespace

TEST (EditorWindow, OpensAtTheDisplaysSizeAndSplitsBarAndPanel)
{
    QuenfieldAudioProcessor processor;
    Editor editor (processor);

    std::optional<float> usableHeight;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        usableHeight = (float) display->userArea.getHeight();

    EXPECT_EQ (juce::Point<int> (editor.getWidth(), editor.getHeight()), Editor::getInitialSize (ProductInfo(), usableHeight));

    // The bottom row at 1456 x 728 belongs to neither child.
    editor.setSize (1456, 728);
    auto [panel, bar] = childrenOf (editor);
    EXPECT_EQ (bar->getBounds(), R (0, 0, 1456, 69));
    EXPECT_EQ (panel->getBounds(), R (0, 69, 1456, 658));
    EXPECT_TRUE (bar->isVisible() && panel->isVisible());
}

TEST (EditorWindow, HostResizesStayWithinTheLimitsAtTwoToOne)
{
    QuenfieldAudioProcessor processor;
    Editor editor (processor);

    EXPECT_TRUE (editor.isResizable());
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 400);
    EXPECT_EQ (constrainer->getMinimumHeight(), 200);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMaximumHeight(), 800);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 2.0);

    const R requests[] = { { 0, 0, 3000, 1500 }, { 0, 0, 100, 50 }, { 0, 0, 1000, 300 }, { 0, 0, 700, 700 },
                           { 0, 0, 1800, 600 }, { 0, 0, 800, 400 } };

    for (const auto& request : requests)
    {
        editor.setBoundsConstrained (request);
        SCOPED_TRACE (request.toString() + " -> " + editor.getBounds().toString());
        EXPECT_GE (editor.getWidth(), 400);
        EXPECT_LE (editor.getWidth(), 1600);
        EXPECT_EQ (editor.getWidth(), 2 * editor.getHeight());
    }

    EXPECT_EQ (editor.getBounds(), R (0, 0, 800, 400));
    auto [panel, bar] = childrenOf (editor);
    EXPECT_EQ (bar->getBounds(), R (0, 0, 800, 38));
    EXPECT_EQ (panel->getBounds(), R (0, 38, 800, 362));
}

TEST (EditorWindow, ReopeningForgetsTheSizeTheUserGaveIt)
{
    QuenfieldAudioProcessor processor;
    juce::Point<int> first;
    {
        Editor editor (processor);
        first = { editor.getWidth(), editor.getHeight() };
        editor.setBoundsConstrained ({ 0, 0, 500, 250 });
    }

    Editor again (processor);
    EXPECT_EQ (juce::Point<int> (again.getWidth(), again.getHeight()), first);
}

// Panel and bar refresh on the window's vertical blank while on screen, and not at all while
// hidden: a hidden editor reads nothing and draws nothing.
TEST (EditorWindow, RefreshesOnScreenOnlyOnTheVerticalBlank)
{
    if (! menutest::hasDisplay())
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";

    QuenfieldAudioProcessor processor;
    Editor editor (processor);
    editor.setSize (800, 400);
    auto [panelComponent, barComponent] = childrenOf (editor);
    auto& panel = dynamic_cast<QuenfieldGUI&> (*panelComponent);
    auto& bar = dynamic_cast<MenuBar&> (*barComponent);
    const auto refreshes = [&] { return QuenfieldGUITestAccess::refreshCount (panel); };

    editor.addToDesktop (0);
    editor.setVisible (true);

    // On screen: both follow the processor, with nobody calling them.
    processor.presets.loadFactoryPreset ("Rock");
    EXPECT_TRUE (menutest::pumpUntil ([&] { return refreshes() >= 3; }));
    EXPECT_TRUE (menutest::pumpUntil ([&] { return MenuBarTestAccess::presetButton (bar).getLabelText().startsWith ("Rock"); }));

    // Hidden: the window's vertical blank goes on, the panel stays still.
    int blanks = 0;
    juce::VBlankAttachment counter (&editor, std::function<void()> ([&] { ++blanks; }));
    editor.setVisible (false);
    const auto hiddenAt = refreshes();
    EXPECT_TRUE (menutest::pumpUntil ([&] { return blanks >= 20; }));
    EXPECT_EQ (refreshes(), hiddenAt);

    editor.setVisible (true);
    EXPECT_TRUE (menutest::pumpUntil ([&] { return refreshes() > hiddenAt; }));
    editor.removeFromDesktop();
}
