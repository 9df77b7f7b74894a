// A/B settings and undo/redo, as the editor drives them: each row is one user action (or a host's
// change) and the parameter values that must follow it.
#include <gtest/gtest.h>

#include "ProcessorTestHelpers.h"

#include <functional>
#include <map>

using namespace testhelpers;
using Slot = SettingsSlots::Slot;

namespace
{
// Looks up the parameter by id, for the gesture calls made by the helpers below.
juce::RangedAudioParameter& param (QuenfieldAudioProcessor& p, const char* id)  { return *p.apvts.getParameter (id); }

// A knob drag, a typed value or a key on a knob: one gesture around one or more values.
void drag (QuenfieldAudioProcessor& p, const char* id, std::initializer_list<float> values)
{
    // Values come in parameter units and are converted to 0..1; wrapping them all in one begin/end
    // pair is what lets the history undo a drag of -20, -25 and -30 back to -18 in a single step.
    auto& prm = param (p, id);
    prm.beginChangeGesture();
    for (auto v : values)
        prm.setValueNotifyingHost (prm.convertTo0to1 (v));
    prm.endChangeGesture();
}

// A section switch as the panel's button attachment clicks it.
void click (QuenfieldAudioProcessor& p, const char* id)
{
    // Flips the switch with a single-value gesture: 0 if it is on, 1 if it is off.
    drag (p, id, { p.isParameterOn (id) ? 0.0f : 1.0f });
}

// A preset chosen in the menu bar's menu.
void loadPreset (QuenfieldAudioProcessor& p, const char* name)
{
    // The EditHistory::Action lives until the end of this function, so every parameter change the
    // preset load makes is grouped into one undo step, as the row "undo the preset at once"
    // checks.
    const EditHistory::Action action (p.history);
    p.presets.loadFactoryPreset (name);
}

// One row: a label for SCOPED_TRACE, the action, the values expected after it (only the listed ids
// are checked) and the slot expected to be active, which is A unless the row names another.
struct Row
{
    const char* what;
    std::function<void (QuenfieldAudioProcessor&)> act;
    std::map<const char*, float> expected;
    Slot active = Slot::a;
};

// Parameter values that take part in the rows below, before anything happens.
const std::map<const char*, float> untouched { { "compThresh", -18.0f }, { "toneBypass", 0.0f }, { "lowGain", 0.0f },
                                                { "midGain", 0.0f }, { "lpfFreq", 20000.0f } };

// All rows run in order on one processor, so each row starts from the state the earlier rows left;
// values match within 1e-4.
void runRows (QuenfieldAudioProcessor& p, const std::vector<Row>& rows)
{
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        row.act (p);

        for (const auto& [id, value] : row.expected)
            EXPECT_NEAR (p.getParameterValue (id), value, 1.0e-4f) << id;

        EXPECT_EQ (p.slots.getActive(), row.active);
    }
}

auto undo = [] (QuenfieldAudioProcessor& p) { p.history.undo(); };
auto redo = [] (QuenfieldAudioProcessor& p) { p.history.redo(); };
} // namespace

TEST (EditHistory, UndoAndRedoFollowTheUsersActionsAndNotTheHosts)
{
    QuenfieldAudioProcessor p;

    // Host automation through setParam happens outside any gesture, so the history skips it: undo
    // reverts the click and keeps lowGain at 5. The new drag on midGain clears the redo list, so
    // the redo after it changes nothing.
    runRows (p, {
        { "drag the threshold", [] (auto& q) { drag (q, "compThresh", { -20.0f, -25.0f, -30.0f }); }, { { "compThresh", -30.0f } } },
        { "click tone bypass", [] (auto& q) { click (q, "toneBypass"); }, { { "toneBypass", 1.0f }, { "compThresh", -30.0f } } },
        { "host automation", [] (auto& q) { setParam (q, "lowGain", 5.0f); }, { { "lowGain", 5.0f } } },
        { "undo the click, not the automation", undo, { { "toneBypass", 0.0f }, { "lowGain", 5.0f }, { "compThresh", -30.0f } } },
        { "undo the whole drag", undo, { { "compThresh", -18.0f }, { "lowGain", 5.0f } } },
        { "nothing left to undo", undo, { { "compThresh", -18.0f }, { "toneBypass", 0.0f } } },
        { "redo the drag", redo, { { "compThresh", -30.0f }, { "toneBypass", 0.0f } } },
        { "a new action", [] (auto& q) { drag (q, "midGain", { 4.0f }); }, { { "midGain", 4.0f } } },
        { "clears what was left to redo", redo, { { "toneBypass", 0.0f }, { "midGain", 4.0f } } },
        { "a preset", [] (auto& q) { loadPreset (q, "Warm"); }, { { "compThresh", -18.0f }, { "midGain", 0.6f }, { "lpfFreq", 16500.0f } } },
        { "undo the preset at once", undo, { { "compThresh", -30.0f }, { "midGain", 4.0f }, { "lpfFreq", 20000.0f }, { "lowGain", 5.0f } } },
        { "redo it", redo, { { "compThresh", -18.0f }, { "midGain", 0.6f }, { "lpfFreq", 16500.0f } } },
    });
}

TEST (EditHistory, ABSwitchesAndCopiesAreStepsOfTheirOwn)
{
    QuenfieldAudioProcessor p;
    // Builds a row action that makes the given A/B slot active.
    auto switchTo = [] (Slot s) { return [s] (QuenfieldAudioProcessor& q) { q.switchToSlot (s); }; };
    constexpr auto B = Slot::b;
    const std::map<const char*, float> warm { { "compThresh", -18.0f }, { "midGain", 0.6f }, { "lpfFreq", 16500.0f } };

    // The first switch to B starts B as a copy of A. Each switch and each copy onto the other slot
    // is an undo step of its own, so undoing a switch restores both the other slot's values and
    // which slot is active. After every step back to the first switch is undone, switching to B
    // copies A again, which carries over the -33 threshold just set on A.
    runRows (p, {
        { "A is active", [] (auto&) {}, untouched },
        { "set up A", [] (auto& q) { loadPreset (q, "Warm"); }, warm },
        { "B starts as a copy of A", switchTo (B), warm, B },
        { "switching to the active slot does nothing", switchTo (B), warm, B },
        { "change B", [] (auto& q) { drag (q, "compThresh", { -40.0f }); drag (q, "midGain", { 0.0f }); },
          { { "compThresh", -40.0f }, { "midGain", 0.0f }, { "lpfFreq", 16500.0f } }, B },
        { "back to A", switchTo (Slot::a), warm },
        { "B kept its changes", switchTo (B), { { "compThresh", -40.0f }, { "midGain", 0.0f } }, B },
        { "undo the switch", undo, warm },
        { "undo the switch before", undo, { { "compThresh", -40.0f }, { "midGain", 0.0f } }, B },
        { "undo B's changes", undo, { { "compThresh", -40.0f }, { "midGain", 0.6f } }, B },
        { "", undo, warm, B },
        { "change B", [] (auto& q) { drag (q, "compThresh", { -45.0f }); }, { { "compThresh", -45.0f } }, B },
        { "copy B onto A", [] (auto& q) { q.copyActiveSlotOntoOther(); }, { { "compThresh", -45.0f } }, B },
        { "change B again", [] (auto& q) { drag (q, "compThresh", { -50.0f }); }, { { "compThresh", -50.0f } }, B },
        { "A is B's copy", switchTo (Slot::a), { { "compThresh", -45.0f }, { "midGain", 0.6f } } },
        { "undo the switch", undo, { { "compThresh", -50.0f } }, B },
        { "undo the change", undo, { { "compThresh", -45.0f } }, B },
        { "undo the copy", undo, { { "compThresh", -45.0f } }, B },
        { "A is what it was before the copy", switchTo (Slot::a), warm },
        { "undo the switch", undo, { { "compThresh", -45.0f } }, B },
        { "undo the first change", undo, warm, B },
        { "undo the switch that made B", undo, warm },
        { "B is not used again: a copy of A", [] (auto& q) { setParam (q, "compThresh", -33.0f); q.switchToSlot (Slot::b); },
          { { "compThresh", -33.0f } }, B },
    });

    // A switch and its undo leave the current-preset record to the parameters' changes alone.
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Warm");
}

TEST (EditHistory, KeepsItsNewestStepsAndSetsValuesAsGestures)
{
    QuenfieldAudioProcessor p;
    const int extra = 30;

    // maxSteps + 30 one-value drags, each one undo step, setting inputGain to i × 0.1.
    for (int i = 1; i <= EditHistory::maxSteps + extra; ++i)
        drag (p, "inputGain", { (float) i * 0.1f });

    ASSERT_GE (EditHistory::maxSteps, 100);

    int undone = 0;
    while (p.history.canUndo())
    {
        p.history.undo();
        ++undone;
    }

    // Only maxSteps steps are kept, so undoing all of them stops at the value set by drag 30: 30 ×
    // 0.1 = 3.0.
    EXPECT_EQ (undone, EditHistory::maxSteps);
    EXPECT_NEAR (p.getParameterValue ("inputGain"), (float) extra * 0.1f, 1.0e-4f);

    // What a host hears of a redo: one gesture around the changed parameter, none for the others.
    struct Recorder : juce::AudioProcessorListener
    {
        // Records each listener callback as text, in the order the host would receive them.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override  { events.add ("value " + juce::String (index)); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override  { events.add ("begin " + juce::String (index)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override  { events.add ("end " + juce::String (index)); }
        juce::StringArray events;
    } host;

    p.addListener (&host);
    p.history.redo();
    p.removeListener (&host);

    // A redo must reach the host as exactly begin, value and end for inputGain, and nothing for
    // any other parameter.
    const auto index = juce::String ((int) Parameters::inputGain);
    EXPECT_EQ (host.events.joinIntoString (", "), "begin " + index + ", value " + index + ", end " + index);
    // The history's own gestures are not recorded as a new step: redo stays possible.
    EXPECT_TRUE (p.history.canRedo());
}

TEST (EditHistory, StartsAfreshFromAStateOrProgramTheHostRestores)
{
    // Only the processor built next gets the LV2 wrapper type; it is reset to undefined right
    // afterwards so other processors are unaffected.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    QuenfieldAudioProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    juce::MemoryBlock saved;
    drag (p, "compThresh", { -30.0f });
    p.getStateInformation (saved);

    // Two ways a host restores settings: state data saved after the -30 drag, and selecting the
    // program at Warm's index among the factory preset names.
    const std::vector<std::pair<const char*, std::function<void()>>> restores {
        { "state", [&] { p.setStateInformation (saved.getData(), (int) saved.getSize()); } },
        { "program", [&] { p.setCurrentProgram (PresetSession::getFactoryPresetNames().indexOf ("Warm")); } },
    };

    for (const auto& [what, restore] : restores)
    {
        SCOPED_TRACE (what);
        // Leaves the history able both to undo and to redo, so the restore has something to clear.
        drag (p, "midGain", { 3.0f });
        drag (p, "midGain", { 5.0f });
        p.history.undo();
        ASSERT_TRUE (p.history.canRedo());

        // A drag under way when the host restores is dropped too.
        param (p, "lowGain").beginChangeGesture();
        restore();
        param (p, "lowGain").setValueNotifyingHost (param (p, "lowGain").convertTo0to1 (2.0f));
        param (p, "lowGain").endChangeGesture();

        const auto restoredMid = p.getParameterValue ("midGain");
        EXPECT_FALSE (p.history.canUndo());
        EXPECT_FALSE (p.history.canRedo());
        // With an empty history, undo and redo must leave midGain at its restored value.
        p.history.undo();
        p.history.redo();
        EXPECT_FLOAT_EQ (p.getParameterValue ("midGain"), restoredMid);
        EXPECT_FLOAT_EQ (p.getParameterValue ("lowGain"), 2.0f);

        // Undo starts from the new state.
        drag (p, "midGain", { -6.0f });
        p.history.undo();
        EXPECT_FLOAT_EQ (p.getParameterValue ("midGain"), restoredMid);
    }
}
