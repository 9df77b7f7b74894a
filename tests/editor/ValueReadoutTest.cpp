// What the read-outs show, and what typing into them does to the parameters.
#include <gtest/gtest.h>

#include "QuenfieldGUITestAccess.h"
#include "editor/KnobStyling.h"
#include "processor/QuenfieldAudioProcessor.h"
#include "../processor/ProcessorTestHelpers.h"

using Access = QuenfieldGUITestAccess;
using testhelpers::setParam;

namespace
{
// Each test gets a fresh processor and panel, so values set in one case of a test carry over to
// the next case of that test but never to another test.
struct ReadOuts : testing::Test
{
    QuenfieldAudioProcessor processor;
    // Declared after the processor so that the processor is built before the panel that is built
    // from it, since members are constructed in declaration order.
    QuenfieldGUI panel { processor };

    void SetUp() override { panel.setSize (1456, 658); }

    // Sets the parameter, then calls refresh to do the work the panel's timer would do, and reads
    // the label. This lets a test check a read-out without waiting on the message loop.
    juce::String shownAfterTick (const char* id, float value)
    {
        setParam (processor, id, value);
        panel.refresh();
        return Access::valueLabel (panel, id).getText();
    }
};

// Typing needs the panel in a window: a text editor only takes the keyboard focus on screen.
struct Typing : ReadOuts
{
    void SetUp() override
    {
        // With no X display the panel cannot go on the desktop, so the test is skipped instead of
        // failing.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";

        ReadOuts::SetUp();
        // Putting the panel on the desktop and showing it lets the label's editor take keyboard
        // focus.
        panel.addToDesktop (0);
        panel.setVisible (true);
    }

    void TearDown() override
    {
        // Only taken off the desktop if SetUp got that far; a skipped test never added it.
        if (panel.isOnDesktop())
            panel.removeFromDesktop();
    }

    // Opens the read-out's text editor the way a click would. If none appears, the expectation
    // fails the test.
    juce::TextEditor& open (const char* id)
    {
        auto& label = Access::valueLabel (panel, id);
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    // Types into a read-out and closes it with a key; the knob passes its change on asynchronously.
    void type (const char* id, const juce::String& text, int keyCode)
    {
        auto& editor = open (id);
        // Passing true sends the change notification, as real typing would.
        editor.setText (text, true);
        // Sends the key straight to the editor rather than through the focus system.
        editor.keyPressed (juce::KeyPress (keyCode));
        // Runs the message loop for 30 ms so the knob's asynchronous change reaches the parameter
        // before the test reads it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }
};
} // namespace

TEST_F (ReadOuts, ShowEachKindOfValueInItsUnit)
{
    // Times show whole milliseconds (0.1 gives "0 ms", 80.4 gives "80 ms"). Gains show one decimal
    // with a sign: 6.5 gives "+6.5 dB", -3.26 rounds to "-3.3 dB", and zero has no sign.
    const struct { const char* id; float value; const char* text; } cases[] = {
        { "compAttack", 0.1f, "0 ms" },      { "compAttack", 10.0f, "10 ms" },   { "compRelease", 80.4f, "80 ms" },
        { "compRatio", 3.0f, "3.0 : 1" },    { "inputGain", 6.5f, "+6.5 dB" },   { "inputGain", -3.26f, "-3.3 dB" },
        { "compThresh", -18.0f, "-18.0 dB" }, { "width", 100.0f, "100 %" },      { "hpfFreq", 80.0f, "80 Hz" },
        { "satDrive", 0.0f, "0.0 dB" },      { "deEssFreq", 6500.0f, "6500 Hz" }, { "reverbMix", 35.0f, "35 %" },
        { "outputGain", -48.0f, "-48.0 dB" }, { "lpfFreq", 20000.0f, "20000 Hz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (shownAfterTick (c.id, c.value), c.text) << c.id << " " << c.value;
}

TEST_F (ReadOuts, AKnobOfNoKnownKindShowsItsDecimals)
{
    juce::Slider knob;
    knob.setRange (0.0, 10.0);
    knob.setValue (2.345);
    knob.setNumDecimalPlacesToDisplay (2);
    // A slider set to two decimal places shows 2.345 as "2.35". Set to zero decimal places, it
    // still shows one decimal, so "2.3".
    EXPECT_EQ (formatValueText (Parameters::ValueText::none, knob), "2.35");
    knob.setNumDecimalPlacesToDisplay (0);
    EXPECT_EQ (formatValueText (Parameters::ValueText::none, knob), "2.3");
}

TEST_F (Typing, ReturnAppliesTheTypedNumberClampedToTheRange)
{
    // Units typed after the number are ignored, as in "12 dB", and spaces around the number are
    // trimmed. Values outside the range are clamped, so "100" becomes +48. Text with no number
    // counts as 0 before clamping: 0 dB for the threshold, but 20 Hz for the high-pass. A typed
    // 0.4 is kept exactly but shown as "0 ms".
    const struct { const char* id; float start; const char* typed; float value; const char* shown; } cases[] = {
        { "outputGain", 0.0f, "12 dB", 12.0f, "+12.0 dB" },
        { "outputGain", 0.0f, "100", 48.0f, "+48.0 dB" },
        { "outputGain", 6.0f, "-", 0.0f, "0.0 dB" },
        { "outputGain", 0.0f, "  -7.5  ", -7.5f, "-7.5 dB" },
        { "compThresh", -30.0f, "abc", 0.0f, "0.0 dB" },
        { "hpfFreq", 200.0f, "abc", 20.0f, "20 Hz" },
        { "compRatio", 10.0f, "4", 4.0f, "4.0 : 1" },
        { "compAttack", 30.0f, "0.4", 0.4f, "0 ms" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- \"" + c.typed + "\"");
        setParam (processor, c.id, c.start);
        panel.refresh();

        type (c.id, c.typed, juce::KeyPress::returnKey);

        EXPECT_NEAR (processor.getParameterValue (c.id), c.value, 1e-4f);
        EXPECT_EQ (Access::valueLabel (panel, c.id).getText(), c.shown);
        // Return closes the editor as well as applying the value.
        EXPECT_FALSE (Access::valueLabel (panel, c.id).isBeingEdited());
    }
}

namespace
{
// What a host hears of a parameter: gestures and values, in order.
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    // Listens only for as long as the recorder exists, because the destructor removes the
    // listener.
    explicit HostRecorder (juce::RangedAudioParameter& p) : parameter (p)  { parameter.addListener (this); }
    ~HostRecorder() override                                                { parameter.removeListener (this); }

    void parameterValueChanged (int, float normalised) override
    {
        // Turns the normalised value back into the parameter's units with one decimal, so 12 dB is
        // recorded as "value 12.0".
        events.add ("value " + juce::String (parameter.convertFrom0to1 (normalised), 1));
    }

    void parameterGestureChanged (int, bool starting) override  { events.add (starting ? "begin" : "end"); }

    juce::RangedAudioParameter& parameter;
    juce::StringArray events;
};
} // namespace

TEST_F (Typing, ATypedValueReachesTheHostAsOneGesture)
{
    HostRecorder host (*processor.apvts.getParameter ("outputGain"));

    type ("outputGain", "12 dB", juce::KeyPress::returnKey);
    EXPECT_EQ (host.events.joinIntoString (", "), "begin, value 12.0, end");

    // Nothing to record when nothing changes.
    host.events.clear();
    // "12" matches the value set just before, so no gesture is sent. Escape discards "-3" without
    // sending anything.
    type ("outputGain", "12", juce::KeyPress::returnKey);
    type ("outputGain", "-3", juce::KeyPress::escapeKey);
    EXPECT_EQ (host.events.joinIntoString (", "), "");
}

TEST_F (Typing, ClosingWithoutAChangeLeavesTheValueAlone)
{
    // The read-out shows rounded values: applying its text back would move the knob.
    setParam (processor, "compRelease", 80.4f);
    setParam (processor, "compAttack", 0.4f);
    panel.refresh();

    // Escape discards the typed 200 and puts the rounded text back.
    type ("compRelease", "200", juce::KeyPress::escapeKey);
    EXPECT_NEAR (processor.getParameterValue ("compRelease"), 80.4f, 1e-4f);
    EXPECT_EQ (Access::valueLabel (panel, "compRelease").getText(), "80 ms");

    // Applying "0 ms" would set the attack to 0. Because the text is unchanged, the stored 0.4
    // stays.
    type ("compAttack", "0 ms", juce::KeyPress::returnKey); // the text it opened with
    EXPECT_NEAR (processor.getParameterValue ("compAttack"), 0.4f, 1e-4f);

    // An empty entry also leaves the value alone and restores the read-out's text.
    type ("compAttack", "", juce::KeyPress::returnKey);
    EXPECT_NEAR (processor.getParameterValue ("compAttack"), 0.4f, 1e-4f);
    EXPECT_EQ (Access::valueLabel (panel, "compAttack").getText(), "0 ms");
}

TEST_F (Typing, TheTimerLeavesAnOpenReadOutAloneAndUpdatesTheOthers)
{
    auto& editor = open ("outputGain");
    // The editor is left open holding "5", the way a user mid-typing would leave it.
    editor.setText ("5", true);

    setParam (processor, "outputGain", -6.0f);
    setParam (processor, "inputGain", 3.0f);
    panel.refresh();

    auto& output = Access::valueLabel (panel, "outputGain");
    ASSERT_TRUE (output.isBeingEdited());
    // Refreshing did not overwrite what is being typed, while the other read-out below did update.
    EXPECT_EQ (output.getCurrentTextEditor()->getText(), "5");
    EXPECT_EQ (Access::valueLabel (panel, "inputGain").getText(), "+3.0 dB");

    // Once closed, the read-out follows the parameter again.
    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    setParam (processor, "outputGain", -9.0f);
    panel.refresh();
    EXPECT_EQ (output.getText(), "-9.0 dB");
}
