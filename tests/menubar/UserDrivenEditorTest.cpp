// The editor in a real window, driven through real X mouse and key events (xdotool), as a user
// would: a factory preset from the menu, saving under a typed name, renaming and deleting through
// a user preset's sub-menu. Pictures of the editor with the menu open and with dialogs showing
// land in QUENFIELD_SCREENSHOT_DIR.
#include "MenuBarTestSupport.h"
#include "../editor/QuenfieldGUITestAccess.h"
#include "../presets/PresetTestSupport.h"
#include "dsp/ExactlyEqual.h"
#include "XDoTool.h"
#include "XEventWake.h"
#include "../ScreenshotFile.h"

using namespace menutest;

namespace
{
bool moveTo (juce::Point<int> p)
{
    return xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y) });
}

// Presses and releases the left button where the pointer is, as a hand would: not at once.
bool clickAt (juce::Point<int> p)
{
    if (! moveTo (p))
        return false;

    pumpFor (150);
    return xdotool ({ "mousedown", "1" }) && (pumpFor (60), xdotool ({ "mouseup", "1" }));
}

// A menu item on screen, found by its text through what the menu tells accessibility clients.
juce::Component* findMenuItem (const juce::String& text)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
            for (auto* item : window->getChildren())
                if (auto* handler = item->getAccessibilityHandler())
                    if (handler->getTitle() == text && item->isShowing())
                        return item;

    return nullptr;
}

juce::Component* waitForMenuItem (const juce::String& text)
{
    pumpUntil ([&] { return findMenuItem (text) != nullptr; });
    return findMenuItem (text);
}

juce::TextButton* buttonOf (juce::AlertWindow& dialog, const juce::String& text)
{
    for (auto* child : dialog.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
            return b;

    return nullptr;
}

juce::Point<int> centreOf (juce::Component& c)  { return c.getScreenBounds().getCentre(); }

// What the screen shows around the editor: every visible window, back to front, in one picture.
juce::Image screenAround (juce::Component& editor)
{
    auto& desktop = juce::Desktop::getInstance();
    auto area = editor.getScreenBounds();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible())
            area = area.getUnion (window->getScreenBounds());

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::dimgrey);

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible())
            g.drawImageAt (window->createComponentSnapshot (window->getLocalBounds()),
                           window->getScreenX() - area.getX(), window->getScreenY() - area.getY());

    return image;
}

struct UserDrivenEditor : testing::Test
{
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";

        ASSERT_TRUE (xdotool ({ "version" })) << "xdotool is missing (scripts/install-deps.sh installs it)";

        presettest::emptyFolder (processor.presets.getStore().getPresetsFolder());

        editor.reset (dynamic_cast<QuenfieldAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        bar = barOf (*editor);
        ASSERT_NE (bar, nullptr);

        for (auto* child : editor->getChildren())
            if (auto* p = dynamic_cast<QuenfieldGUI*> (child))
                panel = p;
        ASSERT_NE (panel, nullptr);

        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }));

        const auto window = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
        pumpHook() = [window] { wakeXEventHandling (window); };
        ASSERT_NO_FATAL_FAILURE (focusEditorWindow());
    }

    // The bare X server has no window manager to give the window the focus when it appears or
    // when a dialog over it closes, and without the focus the framework closes a menu at once. The
    // framework's own request does what a window manager would.
    void focusEditorWindow()
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        peer->grabFocus();
        ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }));
    }

    void TearDown() override
    {
        pumpHook() = nullptr;

        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }

        pumpUntil (noDialogOpen, 5000);
    }

    juce::String label()  { return MenuBarTestAccess::presetButton (*bar).getLabelText(); }
    bool fileExists (const juce::String& name)  { return processor.presets.getStore().getPresetsFolder().getChildFile (name + ".xml").existsAsFile(); }

    // Opens the preset menu, points at each item of the path in turn (which opens a sub-menu) and
    // clicks the last, pausing on each as a hand would: a menu ignores clicks in its first quarter
    // of a second. The picture, if named, shows the open menus.
    void choose (const juce::StringArray& path, const juce::String& picture = {})
    {
        ASSERT_TRUE (clickAt (centreOf (MenuBarTestAccess::presetButton (*bar))));

        juce::Component* item = nullptr;
        for (const auto& text : path)
        {
            item = waitForMenuItem (text);
            ASSERT_NE (item, nullptr) << "no menu item " << text;
            ASSERT_TRUE (moveTo (centreOf (*item)));
            pumpFor (300);
        }

        if (picture.isNotEmpty())
        {
            EXPECT_TRUE (writePng (screenAround (*editor), picture));
        }

        ASSERT_TRUE (clickAt (centreOf (*item)));
    }

    // Types a name into the dialog's field, which has the keyboard focus, and presses Return.
    void typeName (juce::AlertWindow& dialog, const juce::String& name, const juce::String& picture)
    {
        auto* field = dialog.getTextEditor ("presetName");
        ASSERT_NE (field, nullptr);
        ASSERT_TRUE (pumpUntil ([field] { return field->hasKeyboardFocus (false); }));

        ASSERT_TRUE (xdotool ({ "key", "ctrl+a", "BackSpace" }));
        ASSERT_TRUE (xdotool ({ "type", "--delay", "30", name }));
        ASSERT_TRUE (pumpUntil ([&] { return field->getText() == name; })) << field->getText();

        EXPECT_TRUE (writePng (screenAround (*editor), picture));
        ASSERT_TRUE (xdotool ({ "key", "Return" }));
    }

    // The confirmation, closed with Return.
    void expectSuccess (const juce::String& message)
    {
        auto* dialog = waitForDialog ("Success");
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (messageOf (*dialog), message);
        ASSERT_TRUE (xdotool ({ "key", "Return" }));
        ASSERT_TRUE (pumpUntil (noDialogOpen));
        ASSERT_NO_FATAL_FAILURE (focusEditorWindow());
    }

    QuenfieldAudioProcessor processor;
    std::unique_ptr<QuenfieldAudioProcessorEditor> editor;
    MenuBar* bar = nullptr;
    QuenfieldGUI* panel = nullptr;
};
} // namespace

TEST_F (UserDrivenEditor, LoadsSavesRenamesAndDeletesPresetsThroughMenuAndDialogs)
{
    // A factory preset from the menu.
    ASSERT_NO_FATAL_FAILURE (choose ({ "Warm" }, "editor-preset-menu.png"));
    ASSERT_TRUE (pumpUntil ([&] { return label() == "Warm" + arrow; })) << label();
    EXPECT_EQ (processor.presets.getCurrentPresetName(), "Warm");
    EXPECT_FALSE (processor.presets.isCurrentPresetUser());
    pumpFor (200);
    EXPECT_TRUE (writePng (editor->createComponentSnapshot (editor->getLocalBounds()), "editor.png"));

    // Save under a typed name.
    ASSERT_TRUE (clickAt (centreOf (MenuBarTestAccess::saveButton (*bar))));
    auto* save = waitForDialog ("Save Preset");
    ASSERT_NE (save, nullptr);
    EXPECT_EQ (save->getTextEditorContents ("presetName"), "MyPreset");
    ASSERT_NO_FATAL_FAILURE (typeName (*save, "Lead Vox", "editor-save-dialog.png"));
    ASSERT_NO_FATAL_FAILURE (expectSuccess ("Preset \"Lead Vox\" has been saved."));
    EXPECT_TRUE (fileExists ("Lead Vox"));
    EXPECT_TRUE (pumpUntil ([&] { return label() == "Lead Vox" + arrow; })) << label();

    // Rename it through its sub-menu.
    ASSERT_NO_FATAL_FAILURE (choose ({ "Lead Vox", "Rename" }, "editor-user-preset-menu.png"));
    auto* renameDialog = waitForDialog ("Rename Preset");
    ASSERT_NE (renameDialog, nullptr);
    EXPECT_EQ (renameDialog->getTextEditorContents ("presetName"), "Lead Vox");
    ASSERT_NO_FATAL_FAILURE (typeName (*renameDialog, "Soft Vox", "editor-rename-dialog.png"));
    ASSERT_NO_FATAL_FAILURE (expectSuccess ("Preset \"Lead Vox\" was renamed to \"Soft Vox\"."));
    EXPECT_TRUE (fileExists ("Soft Vox"));
    EXPECT_FALSE (fileExists ("Lead Vox"));
    EXPECT_TRUE (pumpUntil ([&] { return label() == "Soft Vox" + arrow; })) << label();

    // Delete it, confirming with the mouse.
    ASSERT_NO_FATAL_FAILURE (choose ({ "Soft Vox", "Delete" }));
    auto* question = waitForDialog ("Delete Preset?");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (messageOf (*question), "Are you sure you want to delete \"Soft Vox\"?");
    pumpFor (200);
    EXPECT_TRUE (writePng (screenAround (*editor), "editor-delete-question.png"));

    auto* confirm = buttonOf (*question, "Delete");
    ASSERT_NE (confirm, nullptr);
    ASSERT_TRUE (clickAt (centreOf (*confirm)));
    ASSERT_NO_FATAL_FAILURE (expectSuccess ("Preset \"Soft Vox\" has been deleted."));
    EXPECT_FALSE (fileExists ("Soft Vox"));
    EXPECT_TRUE (processor.presets.getStore().getUserPresetNames().isEmpty());
    EXPECT_TRUE (pumpUntil ([&] { return label() == "Presets" + arrow; })) << label();
}

// The keyboard alone: Tab from the save button reaches the first knob, the arrow and page keys
// move it (each press one gesture for the host), Home sends it to its end, and Tab on opens its
// read-out for typing a value.
TEST_F (UserDrivenEditor, ReachesAKnobWithTabAndMovesItWithKeys)
{
    auto& knob = QuenfieldGUITestAccess::knob (*panel, "inputGain");
    auto& readOut = QuenfieldGUITestAccess::valueLabel (*panel, "inputGain");

    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override  { (starting ? begun : ended) += 1; }
        int begun = 0, ended = 0;
    } host;

    auto* inputGain = processor.apvts.getParameter ("inputGain");
    inputGain->addListener (&host);

    MenuBarTestAccess::saveButton (*bar).grabKeyboardFocus();
    ASSERT_TRUE (xdotool ({ "key", "Tab" }));
    ASSERT_TRUE (pumpUntil ([&] { return knob.hasKeyboardFocus (false); }));

    // A hundredth of the travel per arrow, a tenth per page: 96 dB of travel.
    ASSERT_TRUE (xdotool ({ "key", "--delay", "40", "Up", "Up", "Up", "Prior" }));
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (processor.getParameterValue ("inputGain") - 12.48f) < 1e-3f; }))
        << processor.getParameterValue ("inputGain");
    pumpFor (100);
    EXPECT_TRUE (writePng (screenAround (*editor), "editor-knob-keyboard-focus.png"));

    ASSERT_TRUE (xdotool ({ "key", "Home" }));
    EXPECT_TRUE (pumpUntil ([&] { return exactlyEqual (processor.getParameterValue ("inputGain"), -48.0f); })); // the range's end
    EXPECT_EQ (host.begun, 5);
    EXPECT_EQ (host.ended, 5);
    inputGain->removeListener (&host);

    ASSERT_TRUE (xdotool ({ "key", "Tab" }));
    ASSERT_TRUE (pumpUntil ([&] { return readOut.isBeingEdited(); }));
    ASSERT_TRUE (xdotool ({ "key", "ctrl+a", "type", "6.5" }));
    ASSERT_TRUE (xdotool ({ "key", "Return" }));
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (processor.getParameterValue ("inputGain") - 6.5f) < 1e-4f; }))
        << processor.getParameterValue ("inputGain");
    EXPECT_EQ (readOut.getText(), "+6.5 dB");
}

namespace
{
IconButton& barButton (MenuBar& bar, const juce::String& name)
{
    for (auto* child : bar.getChildren())
        if (auto* b = dynamic_cast<IconButton*> (child); b != nullptr && b->getName() == name)
            return *b;

    ADD_FAILURE() << "no button " << name;
    static IconButton none ("none");
    return none;
}
} // namespace

// A/B and undo/redo as a user reaches them: a preset from the menu, the B button, a knob moved
// with its keys, then Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y pressed while the knob has the focus (the
// knob's own keys must leave them to the editor), and the bar's undo button. Pictures of the bar
// at the smallest, a middle and the largest size.
TEST_F (UserDrivenEditor, SwitchesABAndUndoesWithKeysAndButtons)
{
    auto& knob = QuenfieldGUITestAccess::knob (*panel, "inputGain");
    auto value = [this] (const char* id) { return processor.getParameterValue (id); };
    auto& undoButton = barButton (*bar, "Undo");
    auto& redoButton = barButton (*bar, "Redo");
    auto& slotB = barButton (*bar, "B");

    ASSERT_TRUE (pumpUntil ([&] { return ! undoButton.isEnabled() && ! redoButton.isEnabled(); }));
    EXPECT_EQ (undoButton.getTitle(), "Undo");
    EXPECT_EQ (barButton (*bar, "Copy").getLabelText(), "A>B");

    ASSERT_NO_FATAL_FAILURE (choose ({ "Warm" }));
    ASSERT_TRUE (pumpUntil ([&] { return exactlyEqual (value ("lpfFreq"), 16500.0f) && undoButton.isEnabled(); }));

    ASSERT_TRUE (clickAt (centreOf (slotB)));
    ASSERT_TRUE (pumpUntil ([&] { return slotB.getToggleState(); }));
    EXPECT_EQ (processor.slots.getActive(), SettingsSlots::Slot::b);
    EXPECT_EQ (barButton (*bar, "Copy").getLabelText(), "B>A");

    knob.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return knob.hasKeyboardFocus (false); }));
    ASSERT_TRUE (xdotool ({ "key", "Up" }));
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (value ("inputGain") - 0.96f) < 1e-3f; }));

    for (auto size : { juce::Point<int> (400, 200), { 900, 450 }, { 1600, 800 } })
    {
        editor->setSize (size.x, size.y);
        pumpFor (150);
        EXPECT_TRUE (writePng (editor->createComponentSnapshot (editor->getLocalBounds()),
                               "editor-ab-undo-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png"));

        // Every button of the bar inside it, none over another.
        juce::Array<juce::Rectangle<int>> taken;
        for (auto* child : bar->getChildren())
        {
            const auto b = child->getBounds();
            EXPECT_TRUE (bar->getLocalBounds().getHorizontalRange().contains (b.getHorizontalRange())) << child->getName();
            for (const auto& other : taken)
                EXPECT_FALSE (other.intersects (b)) << child->getName() << " at " << size.x;
            taken.add (b);
        }
    }

    ASSERT_TRUE (knob.hasKeyboardFocus (false));
    const std::pair<const char*, std::function<bool()>> steps[] = {
        { "ctrl+z", [&] { return std::abs (value ("inputGain")) < 1e-6f; } },                                 // the knob
        { "ctrl+z", [&] { return processor.slots.getActive() == SettingsSlots::Slot::a; } },                  // the switch
        { "ctrl+z", [&] { return exactlyEqual (value ("lpfFreq"), 20000.0f); } },                             // the preset
        { "ctrl+shift+z", [&] { return exactlyEqual (value ("lpfFreq"), 16500.0f); } },
        { "ctrl+y", [&] { return processor.slots.getActive() == SettingsSlots::Slot::b; } },
    };

    for (const auto& [key, reached] : steps)
    {
        ASSERT_TRUE (xdotool ({ "key", key }));
        EXPECT_TRUE (pumpUntil (reached)) << key;
    }

    ASSERT_TRUE (pumpUntil ([&] { return redoButton.isEnabled(); }));
    ASSERT_TRUE (clickAt (centreOf (undoButton)));
    EXPECT_TRUE (pumpUntil ([&] { return processor.slots.getActive() == SettingsSlots::Slot::a && ! slotB.getToggleState(); }));
    ASSERT_TRUE (clickAt (centreOf (undoButton)));
    EXPECT_TRUE (pumpUntil ([&] { return ! undoButton.isEnabled() && exactlyEqual (value ("lpfFreq"), 20000.0f); }));
}

// Tooltips as the pointer finds them: one tooltip window, inside the editor, showing the tip of the
// control under the pointer (a bypass switch, then a bar button), and none once the pointer rests
// where no control has a tip, so that an idle editor has no window polling the mouse.
TEST_F (UserDrivenEditor, ShowsOneTooltipForTheControlUnderThePointerAndNoneElsewhere)
{
    auto tipWindows = [this]
    {
        juce::Array<juce::TooltipWindow*> found;
        for (auto* child : editor->getChildren())
            if (auto* w = dynamic_cast<juce::TooltipWindow*> (child))
                found.add (w);
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* w = dynamic_cast<juce::TooltipWindow*> (juce::Desktop::getInstance().getComponent (i)))
                found.add (w);
        return found;
    };
    auto showsTip = [&] (const juce::String& tip)
    {
        const auto windows = tipWindows();
        auto* client = dynamic_cast<juce::TooltipClient*> (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse());
        return windows.size() == 1 && windows[0]->isVisible() && windows[0]->getParentComponent() == editor.get()
               && client != nullptr && client->getTooltip() == tip;
    };

    EXPECT_TRUE (tipWindows().isEmpty());

    auto& toneSwitch = QuenfieldGUITestAccess::bypassSwitch (*panel, "toneBypass");
    ASSERT_TRUE (moveTo (centreOf (toneSwitch)));
    EXPECT_TRUE (pumpUntil ([&] { return showsTip ("Tone is on: click to bypass it"); }));

    auto& undoButton = barButton (*bar, "Undo");
    ASSERT_TRUE (moveTo (centreOf (undoButton)));
    EXPECT_TRUE (pumpUntil ([&] { return showsTip (undoButton.getTooltip()); }));

    // The middle of the input knob: a control with no tip.
    ASSERT_TRUE (moveTo (centreOf (QuenfieldGUITestAccess::knob (*panel, "inputGain"))));
    EXPECT_TRUE (pumpUntil ([&] { return tipWindows().isEmpty(); }));
}
