// The current-preset record, factory presets and the user preset operations of the processor.
#include <gtest/gtest.h>

#include "ProcessorTestHelpers.h"
#include "presets/FactoryPresets.h"
#include "../presets/PresetTestSupport.h"

using namespace testhelpers;

namespace
{
// Fixture holding one processor per test. SetUp empties the store's presets folder, so user
// presets left by earlier tests cannot appear in the lists or collide with saved names.
struct PresetOperations : testing::Test
{
    void SetUp() override  { presettest::emptyFolder (p.presets.getStore().getPresetsFolder()); }

    // Checks the three parts of the current-preset record together: its name, whether it is a user
    // preset, and whether the parameters have moved away from it.
    void expectRecord (const juce::String& name, bool isUser, bool isModified)
    {
        EXPECT_EQ (p.presets.getCurrentPresetName(), name);
        EXPECT_EQ (p.presets.isCurrentPresetUser(), isUser);
        EXPECT_EQ (p.presets.isCurrentPresetModified(), isModified);
    }

    // Snapshot of every parameter in Parameters::table order, in units, for comparing the whole
    // state before and after an operation.
    std::vector<float> allValues() const
    {
        std::vector<float> values;
        for (const auto& parameter : Parameters::table)
            values.push_back (p.getParameterValue (parameter.id));
        return values;
    }

    QuenfieldAudioProcessor p;
};
} // namespace

TEST_F (PresetOperations, RecordStartsEmptyAndAnyControlMarksItModified)
{
    // With no preset loaded, the record holds the placeholder name Presets, as a factory entry,
    // unmodified.
    expectRecord ("Presets", false, false);
    EXPECT_EQ (p.presets.getCurrentPresetDisplayName(), "Presets");

    setParam (p, "outputGain", -2.0f);
    expectRecord ("Presets", false, true);
    // The display name appends " *" while the record is modified.
    EXPECT_EQ (p.presets.getCurrentPresetDisplayName(), "Presets *");

    // An empty name still reads back as Presets, but the user flag and the cleared modified flag
    // are taken as given.
    p.presets.setCurrentPreset ("", true, false);
    expectRecord ("Presets", true, false);
}

TEST_F (PresetOperations, FactoryPresetsWriteTheirValuesAndKeepTheLevels)
{
    // The expected list is in alphabetical order.
    EXPECT_EQ (PresetSession::getFactoryPresetNames(),
               juce::StringArray ({ "Airy", "Bright", "Clean", "Dark", "Intimate", "Podcast", "Presence",
                                    "Rap", "Rock", "Warm", "Wide" }));

    // The levels and two switches are moved first. The checks below then show that the preset
    // rewrites the switches but leaves inputGain and outputGain where they were.
    setParams (p, { { "inputGain", 7.5f }, { "outputGain", -3.25f }, { "toneBypass", 1.0f }, { "spaceBypass", 1.0f } });
    p.presets.loadFactoryPreset ("Podcast");

    expectRecord ("Podcast", false, false);
    EXPECT_FLOAT_EQ (p.getParameterValue ("inputGain"), 7.5f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("outputGain"), -3.25f);

    // Every parameter except the two gains, with the value Podcast must leave; the 1e-3 tolerance
    // absorbs the float conversion through each range.
    const std::pair<const char*, float> podcast[] = {
        { "toneBypass", 0 }, { "compBypass", 0 }, { "characterBypass", 0 }, { "spaceBypass", 0 },
        { "hpfFreq", 85 }, { "lpfFreq", 15000 }, { "lowGain", 0.5f }, { "midGain", 1.5f }, { "highGain", -0.5f },
        { "airGain", 0.5f }, { "compThresh", -24 }, { "compRatio", 4.5f }, { "compAttack", 6 }, { "compRelease", 70 },
        { "compMakeup", 5 }, { "deEssFreq", 6200 }, { "deEssAmount", 18 }, { "satDrive", 2 }, { "satMix", 10 },
        { "width", 100 }, { "reverbSize", 0 }, { "reverbDamping", 35 }, { "reverbMix", 0 },
    };

    for (const auto& [id, value] : podcast)
        EXPECT_NEAR (p.getParameterValue (id), value, 1e-3f) << id;

    // Moving any control marks the record modified; loading the same preset again clears the mark.
    setParam (p, "width", 120.0f);
    EXPECT_EQ (p.presets.getCurrentPresetDisplayName(), "Podcast *");
    p.presets.loadFactoryPreset ("Podcast");
    expectRecord ("Podcast", false, false);
}

TEST_F (PresetOperations, EveryFactoryPresetLandsExactlyOnItsValues)
{
    // Each stored value must survive the trip through its parameter's skewed range and step.
    for (const auto& preset : FactoryPresets::presets)
    {
        p.presets.loadFactoryPreset (preset.name);

        // values[i] belongs to parameterIDs[i], so the two arrays must stay in the same order, and
        // the ID list must be at least as long as each preset's values.
        for (size_t i = 0; i < preset.values.size(); ++i)
            EXPECT_NEAR (p.getParameterValue (FactoryPresets::parameterIDs[i]), preset.values[i], 1e-3f)
                << preset.name << " " << FactoryPresets::parameterIDs[i];
    }
}

TEST_F (PresetOperations, UnknownFactoryNameChangesNoParameterButBecomesTheName)
{
    setParam (p, "midGain", 3.0f);
    const auto before = allValues();

    // A lowercase name, a trailing space and an empty name: none matches, because factory lookup
    // is exact.
    for (auto* name : { "airy", "Airy ", "" })
    {
        p.presets.loadFactoryPreset (name);
        EXPECT_EQ (allValues(), before) << name;
        // The unmatched name is still recorded as given; only the empty one falls back to Presets.
        expectRecord (juce::String (name).isEmpty() ? "Presets" : name, false, false);
    }
}

TEST_F (PresetOperations, UserPresetsKeepTheLevelsAndTrackTheRecord)
{
    // inputGain is saved at 1 dB here, but the load below must not bring that value back.
    setParams (p, { { "midGain", 4.0f }, { "inputGain", 1.0f } });
    ASSERT_TRUE (p.presets.saveUserPreset ("Lead"));
    expectRecord ("Lead", true, false);

    setParams (p, { { "midGain", -4.0f }, { "inputGain", -6.0f }, { "outputGain", 2.0f } });
    p.presets.loadFactoryPreset ("Warm");
    expectRecord ("Warm", false, false);

    ASSERT_TRUE (p.presets.loadUserPreset ("Lead"));
    expectRecord ("Lead", true, false);
    EXPECT_FLOAT_EQ (p.getParameterValue ("midGain"), 4.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("inputGain"), -6.0f); // levels stay as they were
    EXPECT_FLOAT_EQ (p.getParameterValue ("outputGain"), 2.0f);

    // Moving width marks Lead modified, so the failed load below is seen to keep both the values
    // and the flag.
    setParam (p, "width", 50.0f);
    const auto before = allValues();
    // A missing preset returns false instead of clearing the record.
    EXPECT_FALSE (p.presets.loadUserPreset ("Nowhere"));
    expectRecord ("Lead", true, true);
    EXPECT_EQ (allValues(), before);
}

namespace
{
// What the host is told: every parameter change announced to it, in order.
struct HostLog : juce::AudioProcessorListener
{
    // Registers on construction and removes itself on destruction, so only announcements made
    // while it lives are recorded.
    explicit HostLog (QuenfieldAudioProcessor& processor) : p (processor)  { p.addListener (this); }
    ~HostLog() override  { p.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        // The host reports a parameter by index; the cast relies on the processor's parameter
        // order matching Parameters::Index.
        changed.add (Parameters::id ((Parameters::Index) index));
    }

    // Changes that are not parameter changes are ignored: only the list of parameter announcements
    // is compared.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    QuenfieldAudioProcessor& p;
    juce::StringArray changed;
};
} // namespace

TEST_F (PresetOperations, LoadingAUserPresetTellsTheHostOnlyOfWhatThePresetChanges)
{
    // The file holds other levels: they must not pass through the parameters, not even briefly.
    setParams (p, { { "inputGain", -12.0f }, { "outputGain", 6.0f }, { "midGain", 3.0f } });
    ASSERT_TRUE (p.presets.saveUserPreset ("Loud"));
    setParams (p, { { "inputGain", 2.0f }, { "outputGain", -1.0f }, { "midGain", -3.0f } });

    // Attached only after both setParams calls, so the log holds just what the load announces.
    HostLog host (p);
    ASSERT_TRUE (p.presets.loadUserPreset ("Loud"));

    // Apart from midGain, the file's values equal the current ones, and the two gains are kept, so
    // midGain must be the only announcement.
    EXPECT_EQ (host.changed.joinIntoString (", "), "midGain");
    EXPECT_FLOAT_EQ (p.getParameterValue ("inputGain"), 2.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("outputGain"), -1.0f);
    expectRecord ("Loud", true, false);
}

TEST_F (PresetOperations, TheRecordNamesThePresetAsTheStoreKeepsIt)
{
    // Typed names with characters the store drops: the record holds the listed name, so that a
    // later rename or delete of that preset finds it current.
    ASSERT_TRUE (p.presets.saveUserPreset ("Vox!"));
    // "Vox!" is kept as "Vox", and the user list holds just that one entry.
    expectRecord ("Vox", true, false);
    EXPECT_EQ (p.presets.getUserPresetNames(), juce::StringArray ({ "Vox" }));

    // Renaming the current preset by its stored name moves the record to the cleaned new name,
    // Lead.
    ASSERT_TRUE (p.presets.renameUserPreset ("Vox", "Lead?"));
    expectRecord ("Lead", true, false);

    p.presets.loadFactoryPreset ("Warm");
    // Surrounding spaces in the requested name do not stop the load, and the record still reads
    // Lead.
    ASSERT_TRUE (p.presets.loadUserPreset (" Lead "));
    expectRecord ("Lead", true, false);

    ASSERT_TRUE (p.presets.deleteUserPreset ("Lead"));
    // Deleting the current preset returns the record to the empty Presets state.
    expectRecord ("Presets", false, false);
}

TEST_F (PresetOperations, RenamingAndDeletingFollowTheCurrentUserPreset)
{
    ASSERT_TRUE (p.presets.saveUserPreset ("One"));
    // Each save makes its preset current, so Zwei, the later one, is current here.
    ASSERT_TRUE (p.presets.saveUserPreset ("Zwei")); // current
    ASSERT_TRUE (p.presets.renameUserPreset ("Zwei", "Two"));
    expectRecord ("Two", true, false);
    setParam (p, "width", 150.0f);

    // Renaming a preset that is not current keeps the record's name and its modified flag.
    ASSERT_TRUE (p.presets.renameUserPreset ("One", "First"));
    expectRecord ("Two", true, true);
    // The parameters are still not the preset's: a new name changes nothing about that.
    ASSERT_TRUE (p.presets.renameUserPreset ("Two", "Second"));
    expectRecord ("Second", true, true);
    // This rename fails because First already exists, and the record is left as it was.
    EXPECT_FALSE (p.presets.renameUserPreset ("Second", "First"));
    expectRecord ("Second", true, true);

    ASSERT_TRUE (p.presets.deleteUserPreset ("First"));
    expectRecord ("Second", true, true);
    // Once the current preset is deleted the record resets, but the parameters keep their values,
    // as the width check shows.
    ASSERT_TRUE (p.presets.deleteUserPreset ("Second"));
    expectRecord ("Presets", false, false);
    EXPECT_FLOAT_EQ (p.getParameterValue ("width"), 150.0f);
    // A second delete of the same name fails because the file is gone.
    EXPECT_FALSE (p.presets.deleteUserPreset ("Second"));

    // A user file named like the current factory preset is not the current preset.
    p.presets.loadFactoryPreset ("Rock");
    // Writes a user file straight through the store so that it shares the factory preset's name.
    ASSERT_TRUE (p.presets.getStore().savePreset ("Rock", p.apvts.copyState()));
    ASSERT_TRUE (p.presets.deleteUserPreset ("Rock"));
    // The record names the factory Rock, so deleting the user file of that name leaves the record
    // untouched.
    expectRecord ("Rock", false, false);
    EXPECT_FALSE (p.presets.deleteUserPreset ("Rock"));
}

TEST_F (PresetOperations, SavingIntoAReadOnlyFolderFailsAndChangesNothing)
{
    ASSERT_TRUE (p.presets.saveUserPreset ("Safe"));
    setParam (p, "lowGain", 2.0f);

    // The folder is read-only only for this scope; every save, rename or delete inside it must
    // fail.
    presettest::ScopedReadOnlyFolder readOnly (p.presets.getStore().getPresetsFolder());
    EXPECT_FALSE (p.presets.saveUserPreset ("Safe"));
    EXPECT_FALSE (p.presets.saveUserPreset ("Fresh"));
    EXPECT_FALSE (p.presets.renameUserPreset ("Safe", "Moved"));
    EXPECT_FALSE (p.presets.deleteUserPreset ("Safe"));
    // The failed operations leave the record exactly as before: Safe, a user preset, modified by
    // the lowGain change.
    expectRecord ("Safe", true, true);
}

namespace
{
// Acts once, from inside the change of one parameter: as a host that moves a parameter or restores
// its project while a preset is still being written.
struct ActOnChange : juce::AudioProcessorValueTreeState::Listener
{
    // Listens to the single trigger ID. The processor must outlive this object, because the
    // destructor deregisters from its apvts.
    ActOnChange (QuenfieldAudioProcessor& processor, const char* trigger, std::function<void()> act)
        : p (processor), id (trigger), action (std::move (act))
    {
        p.apvts.addParameterListener (id, this);
    }

    ~ActOnChange() override  { p.apvts.removeParameterListener (id, this); }

    void parameterChanged (const juce::String&, float) override
    {
        // std::exchange empties action before it runs. The action therefore fires only once, even
        // if it changes the trigger parameter again and re-enters this callback.
        if (auto act = std::exchange (action, nullptr))
            act();
    }

    QuenfieldAudioProcessor& p;
    juce::String id;
    std::function<void()> action;
};
} // namespace

TEST_F (PresetOperations, APresetIsUnmodifiedOnlyIfItsValuesSurviveWhatHappensWhileItIsWritten)
{
    // A second processor provides a saved state with Rap loaded, to restore into p while a preset
    // is being written.
    QuenfieldAudioProcessor rap;
    rap.presets.loadFactoryPreset ("Rap");
    juce::MemoryBlock rapState;
    rap.getStateInformation (rapState);

    // "Warm" writes the bypass switches first, then hpfFreq, ..., reverbMix last. Each action runs
    // while hpfFreq changes.
    const struct
    {
        const char* what;
        std::function<void()> action;
        bool modified;
    } cases[] = {
        { "a value that the preset writes afterwards", [&] { setParam (p, "reverbMix", 50.0f); }, false },
        { "a value that the preset wrote already", [&] { setParam (p, "toneBypass", 1.0f); }, true },
        { "a value that the preset leaves alone", [&] { setParam (p, "inputGain", -6.0f); }, true },
        { "a restored state", [&] { p.setStateInformation (rapState.getData(), (int) rapState.getSize()); }, true },
    };

    // Each case starts from Dark, so the Warm load that follows begins from the same values every
    // time.
    for (const auto& c : cases)
    {
        p.presets.loadFactoryPreset ("Dark");
        {
            // The scope removes the listener before the record is checked, so later changes cannot
            // fire the action.
            ActOnChange host (p, "hpfFreq", c.action);
            p.presets.loadFactoryPreset ("Warm");
        }

        EXPECT_EQ (p.presets.getCurrentPresetName(), "Warm") << c.what;
        EXPECT_EQ (p.presets.isCurrentPresetModified(), c.modified) << c.what;

        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        // The saved state must carry the same modified flag, as "1" or "0", so a host that reloads
        // it sees the same record.
        EXPECT_EQ (p.getXmlFromBinary (saved.getData(), (int) saved.getSize())->getStringAttribute ("uiCurrentPresetModified"),
                   c.modified ? "1" : "0") << c.what;
    }

    // The restored state in the middle of "Warm" took hpfFreq to Rap's 95 Hz, and it stayed there.
    EXPECT_FLOAT_EQ (p.getParameterValue ("hpfFreq"), 95.0f);
}
