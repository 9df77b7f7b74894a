// What the editor tells screen readers, through the framework's accessibility handlers: titles,
// values, roles and actions of the knobs, the menu bar's buttons, the meters and the dialogs'
// fields.
#include <gtest/gtest.h>

#include "QuenfieldGUITestAccess.h"
#include "editor/KnobStyling.h"
#include "editor/QuenfieldAudioProcessorEditor.h"
#include "../menubar/MenuBarTestSupport.h"
#include "../processor/ProcessorTestHelpers.h"

using Access = QuenfieldGUITestAccess;
using Role = juce::AccessibilityRole;
using Action = juce::AccessibilityActionType;

namespace
{
// Fixture that gives each test a processor, its editor at 1456 by 728, the editor's panel and menu
// bar, all found before the editor goes on the desktop; without a display the test is skipped
// before any editor is made.
struct Accessibility : testing::Test
{
    void SetUp() override
    {
        // The framework gives components their handlers only once they are on screen.
        if (! menutest::hasDisplay())
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";

        // The editor is owned here through the unique_ptr; if the processor's editor is not a
        // QuenfieldAudioProcessorEditor the cast gives null and the assert below stops the test.
        editor.reset (dynamic_cast<QuenfieldAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setSize (1456, 728);

        // If several children were QuenfieldGUI panels, the last one in the child list would be
        // the one kept.
        for (auto* child : editor->getChildren())
            if (auto* p = dynamic_cast<QuenfieldGUI*> (child))
                panel = p;

        bar = menutest::barOf (*editor);
        ASSERT_NE (panel, nullptr);
        ASSERT_NE (bar, nullptr);

        // Putting the editor on the desktop and showing it is the last step, so every handler the
        // test bodies ask for exists by the time they run.
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    // The processor is told of the deletion before the unique_ptr destroys the editor, so it does
    // not keep pointing at a deleted editor; the null check covers a skipped or failed SetUp.
    void TearDown() override
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());

        editor.reset();
        // A dialog a test opened, such as the save dialog, is given up to 5000 to close, so the
        // next test starts with none open.
        menutest::pumpUntil (menutest::noDialogOpen, 5000);
    }

    QuenfieldAudioProcessor processor;
    std::unique_ptr<QuenfieldAudioProcessorEditor> editor;
    QuenfieldGUI* panel = nullptr;
    MenuBar* bar = nullptr;
};

// Reads what a screen reader would announce: the value interface first, else the whole text of a
// text interface; "(no value)" is the marker the tables expect for plain buttons.
juce::String valueOf (juce::AccessibilityHandler& handler)
{
    if (auto* value = handler.getValueInterface())
        return value->getCurrentValueAsString();

    if (auto* text = handler.getTextInterface())
        return text->getText ({ 0, text->getTotalNumCharacters() });

    return "(no value)";
}
} // namespace

TEST_F (Accessibility, ControlsTellTheirTitleValueRoleAndActions)
{
    auto barButton = [this] (const juce::String& name) -> juce::Component*
    {
        for (auto* child : bar->getChildren())
            if (child->getName() == name)
                return child;
        return nullptr;
    };

    // 20·log10(0.5) ≈ -6.02 and 20·log10(2.0) ≈ +6.02, which the meter rows read back as "-6.0 dB"
    // and "6.0 dB".
    processor.inputLevelL = 0.5f;   // -6.0 dB
    processor.outputLevelR = 2.0f;  // +6.0 dB
    // Loading "Warm" and then moving width and spaceBypass is the state the table reads back as
    // "Warm *" on the preset button and "On" on the space switch.
    processor.presets.loadFactoryPreset ("Warm");
    testhelpers::setParam (processor, "width", 150.0f);
    testhelpers::setParam (processor, "spaceBypass", 1.0f);
    // Two different compressor figures, 4.5 and 3.0, show which one the single gain-reduction
    // value reports.
    processor.compressorReductionL.raise (4.5f);
    processor.compressorReductionR.raise (3.0f);
    processor.deEsserReduction.raise (2.0f);
    // The panel and the bar are refreshed so their components hold the new values before any
    // handler is read; otherwise the table would see the state before these changes.
    panel->refresh();
    bar->refreshPresetLabel();

    // One row per control: the expected title, the announced value, the role, whether the value
    // can be set and whether it offers a press action.
    const struct
    {
        const char* what;
        juce::Component* component;
        const char* title;
        const char* value;
        Role role;
        bool valueCanBeSet;
        bool canBePressed;
    } cases[] = {
        { "threshold knob",  &Access::knob (*panel, "compThresh"),  "Compression Threshold", "-18.0 dB", Role::slider, true, false },
        { "input knob",      &Access::knob (*panel, "inputGain"),   "Input Gain",            "0.0 dB",   Role::slider, true, false },
        { "HPF knob",        &Access::knob (*panel, "hpfFreq"),     "Tone HPF",              "75 Hz",    Role::slider, true, false },
        { "ratio knob",      &Access::knob (*panel, "compRatio"),   "Compression Ratio",     "2.6 : 1",  Role::slider, true, false },
        { "saturation mix",  &Access::knob (*panel, "satMix"),      "Character Mix",         "24 %",     Role::slider, true, false },
        { "reverb mix",      &Access::knob (*panel, "reverbMix"),   "Space Mix",             "4 %",      Role::slider, true, false },
        { "output knob",     &Access::knob (*panel, "outputGain"),  "Output Gain",           "0.0 dB",   Role::slider, true, false },
        { "preset button",   &MenuBarTestAccess::presetButton (*bar), "Warm *",              "(no value)", Role::button, false, true },
        { "save button",     &MenuBarTestAccess::saveButton (*bar),   "Save",                "(no value)", Role::button, false, true },
        { "A button",        barButton ("A"),     "Settings A",  "On",         Role::radioButton, false, true },
        { "B button",        barButton ("B"),     "Settings B",  "Off",        Role::radioButton, false, true },
        { "copy button",     barButton ("Copy"),  "Copy A to B", "(no value)", Role::button, false, true },
        { "undo button",     barButton ("Undo"),  "Undo",        "(no value)", Role::button, false, true },
        { "redo button",     barButton ("Redo"),  "Redo",        "(no value)", Role::button, false, true },
        { "input meter",     &Access::inputMeter (*panel),  "Input level",  "left -6.0 dB, right below -60 dB", Role::progressBar, false, false },
        { "output meter",    &Access::outputMeter (*panel), "Output level", "left below -60 dB, right 6.0 dB",  Role::progressBar, false, false },
        // One figure for the compressor's two bars: the larger.
        { "compression GR",  &Access::compressionMeter (*panel), "Compression gain reduction", "4.5 dB", Role::progressBar, false, false },
        { "de-esser GR",     &Access::deEsserMeter (*panel),     "De-esser gain reduction",    "2.0 dB", Role::progressBar, false, false },
        { "tone switch",     &Access::bypassSwitch (*panel, "toneBypass"),  "Tone bypass",  "Off", Role::toggleButton, false, true },
        { "space switch",    &Access::bypassSwitch (*panel, "spaceBypass"), "Space bypass", "On",  Role::toggleButton, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_NE (c.component, nullptr);
        auto* handler = c.component->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);

        EXPECT_EQ (handler->getTitle(), c.title);
        EXPECT_EQ (valueOf (*handler), c.value);
        EXPECT_EQ (handler->getRole(), c.role);
        // A value counts as settable only when the handler has a value interface and that
        // interface is not read-only.
        EXPECT_EQ (handler->getValueInterface() != nullptr && ! handler->getValueInterface()->isReadOnly(), c.valueCanBeSet);
        EXPECT_EQ (handler->getActions().contains (Action::press), c.canBePressed);
    }

    // A switch tells its state: on is bypassed. Each takes the keyboard focus.
    for (const auto& [id, bypassed] : { std::pair { "toneBypass", false }, { "spaceBypass", true } })
    {
        auto& bypass = Access::bypassSwitch (*panel, id);
        EXPECT_TRUE (bypass.getAccessibilityHandler()->getCurrentState().isCheckable()) << id;
        EXPECT_EQ (bypass.getAccessibilityHandler()->getCurrentState().isChecked(), bypassed) << id;
        EXPECT_TRUE (bypass.getWantsKeyboardFocus()) << id;
    }

    // Every knob has a title of its own that names its section, and tells its value as its
    // read-out shows it; the captions are not read out a second time.
    juce::StringArray titles;
    // Covers every knob in the panel's order, not just the ones the table lists.
    for (const auto index : QuenfieldGUI::knobOrder)
    {
        const auto* id = Parameters::id (index);
        auto& knob = Access::knob (*panel, id);
        auto* handler = knob.getAccessibilityHandler();
        ASSERT_NE (handler, nullptr) << id;

        // Titles are kept only once each, so two knobs sharing a title leave the count at the end
        // short of numKnobs.
        titles.addIfNotAlreadyThere (handler->getTitle());
        EXPECT_TRUE (handler->getTitle().startsWith (Parameters::sectionName (Parameters::info (index).section))) << id;
        // The announced value must match what the knob's own read-out formats from its value-text
        // style.
        EXPECT_EQ (valueOf (*handler), formatValueText (Parameters::info (index).valueText, knob)) << id;
        EXPECT_TRUE (knob.getWantsKeyboardFocus()) << id;
        // Captions have no handler, so a screen reader reaches each knob's name only through the
        // knob's title.
        EXPECT_EQ (Access::caption (*panel, id).getAccessibilityHandler(), nullptr) << id;
    }
    EXPECT_EQ (titles.size(), QuenfieldGUI::numKnobs);
}

TEST_F (Accessibility, ScreenReadersCanOperateKnobsAndButtons)
{
    // A value set through the knob's handler reaches the host as one gesture, like a drag.
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override            { events.add ("value"); }
        void parameterGestureChanged (int, bool starting) override  { events.add (starting ? "begin" : "end"); }
        juce::StringArray events;
    } host;

    auto* threshold = processor.apvts.getParameter ("compThresh");
    // The listener is attached only around the single setValue call, so only that change is
    // recorded.
    threshold->addListener (&host);
    Access::knob (*panel, "compThresh").getAccessibilityHandler()->getValueInterface()->setValue (-30.0);
    threshold->removeListener (&host);

    // The handler takes the value in the parameter's own units, dB here, not a normalised 0 to 1
    // value.
    EXPECT_FLOAT_EQ (processor.getParameterValue ("compThresh"), -30.0f);
    EXPECT_EQ (host.events.joinIntoString (", "), "begin, value, end");

    // Pressing "Save" opens the save dialog, whose name field is labelled.
    ASSERT_TRUE (MenuBarTestAccess::saveButton (*bar).getAccessibilityHandler()->getActions().invoke (Action::press));
    // The dialog opens asynchronously, so the test waits for a window of that name rather than
    // expecting it at once.
    auto* dialog = menutest::waitForDialog ("Save Preset");
    ASSERT_NE (dialog, nullptr);

    auto* field = dialog->getTextEditor ("presetName")->getAccessibilityHandler();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getTitle(), "Preset Name");
    EXPECT_EQ (field->getRole(), Role::editableText);
    // "MyPreset" is the name the field is expected to offer before the user types.
    EXPECT_EQ (valueOf (*field), "MyPreset");

    // Cancelling closes the dialog without saving; TearDown still waits for it to go.
    dialog->triggerButtonClick ("Cancel");
}
