// The rules of saving, renaming, deleting and finding presets, without any window: against real
// files in the test program's own home folder.
#include <gtest/gtest.h>

#include "presets/PresetLibrary.h"
#include "processor/QuenfieldAudioProcessor.h"
#include "PresetTestSupport.h"

namespace
{
using Outcome = PresetLibrary::Outcome;
using Action = PresetLibrary::MenuChoice::Action;

struct Presets : testing::Test
{
    void SetUp() override  { presettest::emptyFolder (folder()); }

    juce::File folder() const  { return processor.presets.getStore().getPresetsFolder(); }

    // A preset file whose satDrive tells it apart.
    void writePreset (const juce::String& name, float drive)
    {
        processor.setParameterValue ("satDrive", drive);
        ASSERT_TRUE (processor.presets.getStore().savePreset (name, processor.apvts.copyState()));
    }

    float driveIn (const juce::String& name) const
    {
        juce::ValueTree tree;
        if (! processor.presets.getStore().loadPreset (name, tree))
            return -1.0f;

        return (float) tree.getChildWithProperty ("id", "satDrive").getProperty ("value", -1.0f);
    }

    juce::String names() const  { return library.getUserPresetNames().joinIntoString (", "); }

    QuenfieldAudioProcessor processor;
    PresetLibrary library { processor.presets };
};

std::string describe (const PresetLibrary::Change& c)
{
    static const char* outcomes[] = { "nothingToDo", "needsConsent", "done", "failed" };
    return juce::String (outcomes[(int) c.outcome]).toStdString() + " [" + c.name.toStdString() + "|" + c.newName.toStdString() + "]";
}
} // namespace

TEST_F (Presets, ASaveProposesTheCurrentUserPresetOrAFreeName)
{
    EXPECT_EQ (library.getDefaultSaveName(), "MyPreset");

    writePreset ("MyPreset", 1.0f);
    writePreset ("mypreset1", 1.0f);
    EXPECT_EQ (library.getDefaultSaveName(), "MyPreset2");

    // A factory preset is never proposed: it has no file to save onto.
    processor.presets.loadFactoryPreset ("Warm");
    EXPECT_EQ (library.getDefaultSaveName(), "MyPreset2");

    processor.presets.setCurrentPreset ("  Vox ", true, true);
    EXPECT_EQ (library.getDefaultSaveName(), "Vox");

    const struct { const char* base; const char* exclude; const char* expected; } cases[] = {
        { "  ", "", "MyPreset2" },             // a blank base is the default one
        { "MyPreset", "MYPRESET", "MyPreset" },  // the excluded name counts as free
        { " Lead ", "", "Lead" },
        { "mypreset", "", "mypreset2" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (library.makeUniquePresetName (c.base, c.exclude), c.expected) << c.base << " / " << c.exclude;
}

TEST_F (Presets, ANameAddressesThePresetItsFileNames)
{
    writePreset ("Vox", 1.0f);

    for (const auto* name : { "Vox", "vox", " VOX ", "Vox!", "V?ox" })
        EXPECT_EQ (library.findUserPreset (name), "Vox") << name;

    for (const auto* name : { "", "   ", "Vo", "Vox2" })
        EXPECT_FALSE (library.userPresetExists (name)) << name;
}

TEST_F (Presets, SavingOntoAPresetNeedsConsent)
{
    writePreset ("Vox", 2.0f);
    processor.setParameterValue ("satDrive", 9.0f);

    EXPECT_EQ (describe (library.save ("   ")), "nothingToDo [|]");
    EXPECT_EQ (describe (library.save ("  New Take ")), "done [New Take|]");
    EXPECT_EQ (processor.presets.getCurrentPresetName(), "New Take");
    EXPECT_TRUE (processor.presets.isCurrentPresetUser());

    // "Vox!" is written to the file of "Vox".
    for (const auto* name : { "Vox", "vox", "Vox!" })
    {
        EXPECT_EQ (library.save (name).outcome, Outcome::needsConsent) << name;
        EXPECT_FLOAT_EQ (driveIn ("Vox"), 2.0f);
    }

    EXPECT_EQ (describe (library.save (" Vox ", true)), "done [Vox|]");
    EXPECT_FLOAT_EQ (driveIn ("Vox"), 9.0f);

    {
        presettest::ScopedReadOnlyFolder readOnly (folder());
        if (readOnly.isReallyReadOnly())
        {
            EXPECT_EQ (library.save ("Elsewhere").outcome, Outcome::failed);
            EXPECT_EQ (processor.presets.getCurrentPresetName(), "Vox");
        }
    }

    // Agreeing to replace "Vox" by typing another spelling replaces that file: one preset stays,
    // under the name it is listed by, also where file names tell case apart.
    for (const auto* name : { "vox", "VOX!" })
    {
        processor.setParameterValue ("satDrive", 4.0f);
        EXPECT_EQ (describe (library.save (name, true)), "done [Vox|]") << name;
        EXPECT_EQ (names(), "New Take, Vox") << name;
        EXPECT_FLOAT_EQ (driveIn ("Vox"), 4.0f) << name;
        EXPECT_EQ (processor.presets.getCurrentPresetName(), "Vox") << name;
    }
}

TEST_F (Presets, RenamingOntoAPresetReplacesItOnlyOnceTheRenameHasWorked)
{
    writePreset ("A", 1.0f);
    writePreset ("B", 2.0f);
    writePreset ("B__backup", 3.0f);

    // Names of the same file, and blank names, are no rename at all.
    for (const auto* newName : { "A", " a ", "A!", "", "  " })
        EXPECT_EQ (library.rename ("A", newName).outcome, Outcome::nothingToDo) << newName;
    EXPECT_EQ (library.rename (" ", "C").outcome, Outcome::nothingToDo);

    EXPECT_EQ (describe (library.rename (" A ", "b")), "needsConsent [A|b]");
    EXPECT_EQ (names(), "A, B, B__backup");

    // "B" moves aside to the first free backup name and is deleted once "A" has taken its place.
    EXPECT_EQ (describe (library.rename ("A", "B", true)), "done [A|B]");
    EXPECT_EQ (names(), "B, B__backup");
    EXPECT_FLOAT_EQ (driveIn ("B"), 1.0f);
    EXPECT_FLOAT_EQ (driveIn ("B__backup"), 3.0f);

    // "Gone" was deleted by another instance after the question was answered: "B" goes back.
    EXPECT_EQ (library.rename ("Gone", "B", true).outcome, Outcome::failed);
    EXPECT_EQ (names(), "B, B__backup");
    EXPECT_FLOAT_EQ (driveIn ("B"), 1.0f);

    EXPECT_EQ (describe (library.rename ("B", " Lead ")), "done [B|Lead]");
    EXPECT_EQ (library.rename ("Gone", "Other").outcome, Outcome::failed);
    EXPECT_EQ (names(), "B__backup, Lead");
}

TEST_F (Presets, DeletingReportsWhetherAFileWent)
{
    writePreset ("Vox", 1.0f);
    ASSERT_TRUE (processor.presets.loadUserPreset ("Vox"));

    EXPECT_EQ (describe (library.remove ("Vox")), "done [Vox|]");
    EXPECT_EQ (processor.presets.getCurrentPresetName(), "Presets");
    EXPECT_EQ (library.remove ("Vox").outcome, Outcome::failed);
    EXPECT_EQ (library.remove ("Warm").outcome, Outcome::failed);   // a factory preset has no file
}

TEST_F (Presets, AMenuResultMeansThePresetItsItemShowedIfItIsStillThere)
{
    writePreset ("A", 1.0f);
    writePreset ("B", 2.0f);
    const juce::StringArray shown { "A", "B", "C" };   // "C" went before the menu closed

    const struct { int result; Action action; const char* name; } cases[] = {
        { PresetLibrary::loadItemBase + 0, Action::loadUser, "A" },
        { PresetLibrary::renameItemBase + 1, Action::rename, "B" },
        { PresetLibrary::deleteItemBase + 0, Action::remove, "A" },
        { PresetLibrary::loadItemBase + 2, Action::none, "" },             // gone
        { PresetLibrary::deleteItemBase + 3, Action::none, "" },           // never shown
        { PresetLibrary::factoryItemBase + 9, Action::loadFactory, "Warm" },
        { PresetLibrary::factoryItemBase + 11, Action::none, "" },
        { 0, Action::none, "" },                                           // dismissed
        { 999, Action::none, "" },
        { PresetLibrary::deleteItemBase + PresetLibrary::maxUserItems, Action::none, "" },
        { 910000, Action::none, "" },
    };

    for (const auto& c : cases)
    {
        const auto choice = library.resolveMenuResult (c.result, shown);
        EXPECT_EQ (choice.action, c.action) << c.result;
        EXPECT_EQ (choice.name, c.name) << c.result;
    }

    // Once "A" is gone, the second item still means "B", not whatever moved up into its place.
    ASSERT_TRUE (folder().getChildFile ("A.xml").deleteFile());
    EXPECT_EQ (library.resolveMenuResult (PresetLibrary::loadItemBase + 0, shown).action, Action::none);
    EXPECT_EQ (library.resolveMenuResult (PresetLibrary::loadItemBase + 1, shown).name, "B");
}

TEST_F (Presets, ANameOnItsOwnFindsAFactoryPresetBeforeAUserPreset)
{
    writePreset ("Warm", 1.0f);
    writePreset ("Vox", 1.0f);
    processor.presets.setCurrentPreset ("Warm", true, false);

    EXPECT_EQ (library.findByName ("Warm"), PresetLibrary::Kind::factory);
    EXPECT_EQ (library.findByName ("Vox"), PresetLibrary::Kind::user);
    EXPECT_FALSE (library.isCurrentFactoryPreset ("Warm"));   // the user preset is current

    for (const auto* name : { "warm", "Vox ", "" })
        EXPECT_EQ (library.findByName (name), PresetLibrary::Kind::none) << name;

    EXPECT_EQ (library.findSimilarName ("  wARM "), "Warm");
    EXPECT_EQ (library.findSimilarName ("vox"), "Vox");
    EXPECT_EQ (library.findSimilarName ("Voice"), "");

    library.loadFactoryPreset ("Warm");
    EXPECT_TRUE (library.isCurrentFactoryPreset ("Warm"));
    EXPECT_FALSE (processor.presets.isCurrentPresetUser());
}
