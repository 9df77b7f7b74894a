/*
 * Exercises the preset store directly against real files in the user's preset folder, with no
 * processor involved. The fixture's SetUp deletes and recreates that folder before every test,
 * because every store points at the same place on disk and files left by an earlier test would
 * otherwise appear in listings. makeState builds a small parameter tree whose one value tells
 * saves apart. The tests cover folder locations, turning names into file names, listing, save,
 * load, rename and delete, refusal of unreadable content, and a folder made read-only by
 * ScopedReadOnlyFolder, which restores permissions when it leaves scope.
 */
#include <gtest/gtest.h>

#include "presets/PresetStore.h"
#include "PresetTestSupport.h"

namespace
{
struct PresetStoreTest : testing::Test
{
    void SetUp() override  { presettest::emptyFolder (store.getPresetsFolder()); }

    juce::File folder() const  { return store.getPresetsFolder(); }

    // Builds the least a parameter state holds: a PARAMETERS root with one PARAM child carrying id
    // and value, so makeState (1.0f) and makeState (2.0f) can be told apart after a replace.
    static juce::ValueTree makeState (float inputGain)
    {
        juce::ValueTree state ("PARAMETERS");
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", "inputGain", nullptr);
        param.setProperty ("value", inputGain, nullptr);
        state.appendChild (param, nullptr);
        return state;
    }

    PresetStore store;
};
} // namespace

TEST_F (PresetStoreTest, FoldersLiveInTheUsersApplicationDataAndNoSettingsFileIsWritten)
{
    // The full expected path is spelled out rather than derived, so a change to the vendor,
    // product or version folder shows up here.
    const auto expected = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                              .getChildFile (".config/Marrowgate/Quenfield/version_1.0.0");
    EXPECT_EQ (store.getRootFolder(), expected);
    EXPECT_EQ (store.getPresetsFolder(), expected.getChildFile ("Presets"));
    EXPECT_TRUE (store.getPresetsFolder().isDirectory());

    { PresetStore another; }
    EXPECT_FALSE (expected.getChildFile ("Quenfield.settings").exists());
}

TEST_F (PresetStoreTest, NamesAreSanitisedIntoSafeFileNames)
{
    // Each pair is the typed name and the name it must become; the file must be that result plus
    // ".xml" in the presets folder. Blank or fully dropped names fall back to "Preset". For "a !",
    // trimming comes first and finds nothing to trim, then "!" is dropped, leaving "a " with its
    // space. Path separators and dots are dropped, so "../../etc/passwd" becomes "etcpasswd"
    // inside the presets folder.
    const std::pair<const char*, const char*> cases[] = {
        { "My/Take2?", "MyTake2" },
        { "", "Preset" },
        { "    ", "Preset" },
        { "***", "Preset" },
        { "Caf\xc3\xa9", "Caf" },
        { "a !", "a " },      // trimmed before dropping, not after
        { "  Lead Vox_2-b ", "Lead Vox_2-b" },
        { "../../etc/passwd", "etcpasswd" },
        { "..\\..\\x", "x" },
    };

    for (const auto& [name, sanitised] : cases)
    {
        // fromUTF8 turns the byte escapes into characters, so the store sees a non-ASCII character
        // rather than raw bytes.
        EXPECT_EQ (PresetStore::sanitisePresetName (juce::String::fromUTF8 (name)), sanitised) << name;
        EXPECT_EQ (store.getPresetFile (juce::String::fromUTF8 (name)), folder().getChildFile (juce::String (sanitised) + ".xml"));
    }
}

TEST_F (PresetStoreTest, ListingShowsXmlFilesSortedIgnoringCase)
{
    // Only files ending in .xml are listed, in any case as LOUD.XML shows, and without the
    // extension; notes.txt, a directory named folder.xml and a file in a subfolder are not listed.
    for (auto* name : { "beta.xml", "Alpha.xml", "alpha2.xml", "LOUD.XML", "notes.txt", "Take.1.xml" })
        folder().getChildFile (name).replaceWithText ("<PARAMETERS/>");
    folder().getChildFile ("folder.xml").createDirectory();
    folder().getChildFile ("sub").getChildFile ("deep.xml").create();

    // The order ignores case, so "Alpha" and "alpha2" come before "beta" and "LOUD".
    EXPECT_EQ (store.getUserPresetNames(), juce::StringArray ({ "Alpha", "alpha2", "beta", "LOUD", "Take.1" }));

    // A hand-copied name outside the allowed characters is listed, but addresses Take1.xml.
    juce::ValueTree state;
    // "Take.1" sanitises to "Take1", and no Take1.xml exists, so the load fails although the name
    // was listed.
    EXPECT_FALSE (store.loadPreset ("Take.1", state));

    // With the folder itself gone, listing gives an empty array rather than failing.
    folder().deleteRecursively();
    EXPECT_TRUE (store.getUserPresetNames().isEmpty());
}

TEST_F (PresetStoreTest, SaveLoadRenameAndDelete)
{
    ASSERT_TRUE (store.savePreset ("Verse", makeState (1.0f)));
    ASSERT_TRUE (store.savePreset ("Verse", makeState (2.0f))); // replaces
    // The saved file starts with a UTF-8 XML declaration followed by CR LF.
    EXPECT_TRUE (folder().getChildFile ("Verse.xml").loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    juce::ValueTree loaded;
    ASSERT_TRUE (store.loadPreset ("Verse", loaded));
    EXPECT_TRUE (loaded.isEquivalentTo (makeState (2.0f)));
    // An invalid, empty ValueTree is refused rather than written as an empty file.
    EXPECT_FALSE (store.savePreset ("Broken", juce::ValueTree()));

    ASSERT_TRUE (store.savePreset ("Chorus", makeState (3.0f)));
    // A rename fails when the target exists, when the new name is blank and when the source is
    // missing; only "Verse" to "Bridge" succeeds.
    EXPECT_FALSE (store.renamePreset ("Verse", "Chorus"));   // never replaces another preset
    EXPECT_FALSE (store.renamePreset ("Verse", "   "));
    EXPECT_FALSE (store.renamePreset ("Missing", "Other"));
    EXPECT_TRUE (store.renamePreset ("Verse", "Bridge"));
    EXPECT_EQ (store.getUserPresetNames(), juce::StringArray ({ "Bridge", "Chorus" }));

    EXPECT_TRUE (store.deletePreset ("Bridge"));
    EXPECT_FALSE (store.deletePreset ("Bridge"));
    EXPECT_EQ (store.getUserPresetNames(), juce::StringArray ({ "Chorus" }));
}

TEST_F (PresetStoreTest, LoadingAcceptsAnyXmlTreeButNothingElse)
{
    const auto original = makeState (5.0f);

    // Each case gives a file name, the raw file content and whether loadPreset accepts it: any
    // well-formed XML is accepted even with a root other than PARAMETERS, while text, a cut-off
    // element and an empty file are refused.
    const std::tuple<const char*, const char*, bool> cases[] = {
        { "Other", "<SOMETHING a=\"1\"><CHILD/></SOMETHING>", true },
        { "Text", "this is not xml", false },
        { "Cut", "<PARAMETERS><PARAM id=\"inputGain\"", false },
        { "Empty", "", false },
    };

    for (const auto& [name, content, accepted] : cases)
    {
        folder().getChildFile (juce::String (name) + ".xml").replaceWithText (content);
        // The output tree starts as a copy of original, so a refused load can be checked for
        // leaving it alone; ValueTree's == tests for the same shared object, not only equal
        // content.
        auto tree = original;
        EXPECT_EQ (store.loadPreset (name, tree), accepted) << name;

        if (! accepted)
        {
            EXPECT_TRUE (tree == original) << name; // left untouched
        }
    }

    // A directory named Dir.xml is not read as a preset.
    folder().getChildFile ("Dir.xml").createDirectory();
    juce::ValueTree tree;
    EXPECT_FALSE (store.loadPreset ("Dir", tree));
}

TEST_F (PresetStoreTest, AReadOnlyFolderLosesNoPreset)
{
    ASSERT_TRUE (store.savePreset ("Keep", makeState (4.0f)));
    ASSERT_TRUE (store.savePreset ("Other", makeState (6.0f)));
    const auto keepFile = folder().getChildFile ("Keep.xml");
    const auto before = keepFile.loadFileAsString();

    {
        presettest::ScopedReadOnlyFolder readOnly (folder());
        // This is an ASSERT because root ignores permission bits, and every check below would then
        // be meaningless.
        ASSERT_TRUE (readOnly.isReallyReadOnly());

        // Replacing, creating, renaming and deleting must all report failure while the folder
        // cannot be written.
        EXPECT_FALSE (store.savePreset ("Keep", makeState (9.0f)));
        EXPECT_FALSE (store.savePreset ("New", makeState (9.0f)));
        EXPECT_FALSE (store.renamePreset ("Keep", "Moved"));
        EXPECT_FALSE (store.deletePreset ("Other"));
    }

    // After the scope ends the folder is writable again, and the kept file must be unchanged byte
    // for byte, with both presets still listed.
    EXPECT_EQ (keepFile.loadFileAsString(), before);
    EXPECT_EQ (store.getUserPresetNames(), juce::StringArray ({ "Keep", "Other" }));
}
