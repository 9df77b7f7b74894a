// The preset menu's results and the save, rename and delete flows, against real files in the test
// program's own home folder. The dialogs are real windows, so these tests need a display.
#include "MenuBarTestSupport.h"
#include "../presets/PresetTestSupport.h"
#include "../processor/ProcessorTestHelpers.h"

using namespace menutest;
using testhelpers::setParam;

namespace
{
struct PresetFlows : testing::Test
{
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";

        presettest::emptyFolder (folder());
        editor = std::make_unique<QuenfieldAudioProcessorEditor> (processor);
        editor->setSize (1456, 728);
        bar = barOf (*editor);
        ASSERT_NE (bar, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        pumpUntil (noDialogOpen, 5000);
    }

    juce::File folder() const  { return processor.presets.getStore().getPresetsFolder(); }
    juce::File file (const juce::String& name) const  { return folder().getChildFile (name + ".xml"); }

    // A preset file whose satDrive tells it apart.
    void writePreset (const juce::String& name, float drive)
    {
        setParam (processor, "satDrive", drive);
        ASSERT_TRUE (processor.presets.getStore().savePreset (name, processor.apvts.copyState()));
    }

    float driveIn (const juce::String& name) const
    {
        juce::ValueTree tree;
        if (! processor.presets.getStore().loadPreset (name, tree))
            return -1.0f;

        for (const auto& child : tree)
            if (child.getProperty ("id").toString() == "satDrive")
                return (float) child.getProperty ("value");

        return -1.0f;
    }

    juce::String presetNames() const  { return processor.presets.getStore().getUserPresetNames().joinIntoString (", "); }
    juce::String label()  { return MenuBarTestAccess::presetButton (*bar).getLabelText(); }

    // Presses a button of the dialog on top, which must have this title, and lets its callback run.
    void answer (const juce::String& title, const juce::String& button)
    {
        auto* dialog = waitForDialog (title);
        ASSERT_NE (dialog, nullptr) << "no dialog " << title;
        dialog->triggerButtonClick (button);
        pumpUntil ([&] { return topDialog() != dialog; });
    }

    void expectSuccess (const juce::String& message)
    {
        auto* dialog = waitForDialog ("Success");
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (messageOf (*dialog), message);
        dialog->triggerButtonClick ("OK");
        EXPECT_TRUE (pumpUntil (noDialogOpen));
    }

    void expectNothingShown()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_TRUE (noDialogOpen()) << topDialog()->getName();
    }

    QuenfieldAudioProcessor processor;
    std::unique_ptr<QuenfieldAudioProcessorEditor> editor;
    MenuBar* bar = nullptr;
};
} // namespace

namespace
{
// One line per row: "id text", "id text ticked", "header text", "separator", and for a sub-menu
// "text: id text, id text, ...".
juce::StringArray describe (const juce::PopupMenu& menu)
{
    juce::StringArray rows;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            rows.add ("separator");
        else if (item.isSectionHeader)
            rows.add ("header " + item.text);
        else if (item.subMenu != nullptr)
            rows.add (item.text + ": " + describe (*item.subMenu).joinIntoString (", "));
        else
            rows.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " ticked" : ""));
    }

    return rows;
}
} // namespace

TEST (PresetMenu, TicksTheCurrentFactoryPresetAndListsUserPresetsAsSubMenus)
{
    QuenfieldAudioProcessor processor;
    MenuBar bar;
    bar.setProcessor (&processor);

    juce::StringArray factoryRows { "header Factory Presets" };
    const auto factoryNames = PresetSession::getFactoryPresetNames();
    for (int i = 0; i < factoryNames.size(); ++i)
        factoryRows.add (juce::String (1000 + i) + " " + factoryNames[i]);

    // No user presets: no separator, no second header. The current factory preset is ticked,
    // modified or not.
    processor.presets.loadFactoryPreset ("Warm");
    setParam (processor, "satDrive", 5.0f);
    auto expected = factoryRows;
    expected.set (10, "1009 Warm ticked");
    EXPECT_EQ (describe (MenuBarTestAccess::presetMenu (bar, {})).joinIntoString ("\n"), expected.joinIntoString ("\n"));

    // A user preset is never ticked, and marks no factory preset of the same name.
    processor.presets.setCurrentPreset ("Warm", true, false);
    expected = factoryRows;
    expected.addArray ({ "separator", "header User Presets",
                         "Vox: 2000 Load, 5000 Rename, 8000 Delete", "Warm: 2001 Load, 5001 Rename, 8001 Delete" });
    EXPECT_EQ (describe (MenuBarTestAccess::presetMenu (bar, { "Vox", "Warm" })).joinIntoString ("\n"), expected.joinIntoString ("\n"));

    // Ids never reach another kind's range: the menu lists at most 3000 user presets.
    juce::StringArray many;
    for (int i = 0; i <= PresetLibrary::maxUserItems; ++i)
        many.add ("P" + juce::String (i));

    const auto rows = describe (MenuBarTestAccess::presetMenu (bar, many));
    EXPECT_EQ (rows.size(), factoryRows.size() + 2 + PresetLibrary::maxUserItems);
    EXPECT_EQ (rows[rows.size() - 1], "P2999: 4999 Load, 7999 Rename, 10999 Delete");
}

TEST_F (PresetFlows, SavingANewNameWritesTheTrimmedNameAndConfirms)
{
    setParam (processor, "satDrive", 7.0f);

    EXPECT_TRUE (bar->trySavePreset ("  Vox Take  "));
    EXPECT_TRUE (file ("Vox Take").existsAsFile());
    EXPECT_FLOAT_EQ (driveIn ("Vox Take"), 7.0f);
    EXPECT_EQ (label(), "Vox Take" + arrow);
    expectSuccess ("Preset \"Vox Take\" has been saved.");

    EXPECT_FALSE (bar->trySavePreset ("   "));
    expectNothingShown();
    EXPECT_EQ (presetNames(), "Vox Take");
}

TEST_F (PresetFlows, SavingOntoAnExistingPresetAsksFirst)
{
    writePreset ("Vox", 2.0f);
    ASSERT_TRUE (processor.presets.loadUserPreset ("Vox"));
    setParam (processor, "satDrive", 9.0f);

    // The current user preset is proposed; saving it again is an overwrite.
    bar->showSaveDialog();
    auto* saveDialog = waitForDialog ("Save Preset");
    ASSERT_NE (saveDialog, nullptr);
    EXPECT_EQ (saveDialog->getTextEditorContents ("presetName"), "Vox");
    saveDialog->triggerButtonClick ("Save");
    {
        auto* dialog = waitForDialog ("Overwrite Preset?");
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (messageOf (*dialog), "A preset named \"Vox\" already exists.\nDo you want to overwrite it?");
    }

    answer ("Overwrite Preset?", "Cancel");
    expectNothingShown();
    EXPECT_FLOAT_EQ (driveIn ("Vox"), 2.0f);

    bar->trySavePreset ("Vox");
    answer ("Overwrite Preset?", "Overwrite");
    expectSuccess ("Preset \"Vox\" has been saved.");
    EXPECT_FLOAT_EQ (driveIn ("Vox"), 9.0f);
    EXPECT_EQ (label(), "Vox" + arrow);
}

TEST_F (PresetFlows, ANameThatOnlySanitisesOntoAPresetStillAsksBeforeReplacingIt)
{
    // "Vox!" is written to the file of "Vox": replacing that without asking would lose it.
    writePreset ("Vox", 2.0f);
    setParam (processor, "satDrive", 9.0f);

    EXPECT_FALSE (bar->trySavePreset ("Vox!"));
    answer ("Overwrite Preset?", "Cancel");
    EXPECT_FLOAT_EQ (driveIn ("Vox"), 2.0f);
}

TEST_F (PresetFlows, TheSaveDialogProposesAFreeName)
{
    writePreset ("MyPreset", 1.0f);
    writePreset ("mypreset1", 1.0f);
    processor.presets.loadFactoryPreset ("Warm");

    bar->showSaveDialog();
    auto* dialog = waitForDialog ("Save Preset");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("presetName"), "MyPreset2");
    dialog->triggerButtonClick ("Cancel");
    EXPECT_TRUE (pumpUntil (noDialogOpen));
    EXPECT_EQ (presetNames(), "MyPreset, mypreset1");
}

TEST_F (PresetFlows, RenamingOntoAPresetReplacesItThroughAFreeBackupName)
{
    writePreset ("A", 1.0f);
    writePreset ("B", 2.0f);
    writePreset ("B__backup", 3.0f);

    bar->tryRenamePreset ("A", "B");
    answer ("Overwrite Preset?", "Overwrite");
    expectSuccess ("Preset \"A\" was renamed to \"B\".");

    EXPECT_EQ (presetNames(), "B, B__backup");
    EXPECT_FLOAT_EQ (driveIn ("B"), 1.0f);
    EXPECT_FLOAT_EQ (driveIn ("B__backup"), 3.0f);
}

TEST_F (PresetFlows, ARenameThatFailsHalfWayPutsThePresetInTheWayBack)
{
    // "Gone" was deleted by another instance before the question was answered.
    writePreset ("Gone", 1.0f);
    writePreset ("B", 2.0f);

    bar->tryRenamePreset ("Gone", "B");
    ASSERT_NE (waitForDialog ("Overwrite Preset?"), nullptr);
    ASSERT_TRUE (file ("Gone").deleteFile());
    answer ("Overwrite Preset?", "Overwrite");
    expectNothingShown();
    EXPECT_EQ (presetNames(), "B");
    EXPECT_FLOAT_EQ (driveIn ("B"), 2.0f);
}

TEST_F (PresetFlows, RenamingThroughTheDialogAndRenamesThatDoNothing)
{
    writePreset ("Vox", 2.0f);
    ASSERT_TRUE (processor.presets.loadUserPreset ("Vox"));

    // The same name in another case, or a name that addresses the same file, changes nothing.
    for (const auto* newName : { "VOX", "  vox ", "Vox!", "" })
    {
        bar->tryRenamePreset ("Vox", newName);
        expectNothingShown();
        EXPECT_EQ (presetNames(), "Vox") << newName;
    }

    bar->showRenameDialog ("Vox");
    auto* dialog = waitForDialog ("Rename Preset");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("presetName"), "Vox");
    dialog->getTextEditor ("presetName")->setText (" Lead Vox ");
    dialog->triggerButtonClick ("Rename");

    expectSuccess ("Preset \"Vox\" was renamed to \"Lead Vox\".");
    EXPECT_EQ (presetNames(), "Lead Vox");
    EXPECT_EQ (label(), "Lead Vox" + arrow);
}

TEST_F (PresetFlows, DeletingTheCurrentPresetClearsTheLabel)
{
    writePreset ("Vox", 2.0f);
    ASSERT_TRUE (processor.presets.loadUserPreset ("Vox"));

    bar->showDeleteDialog ("Vox");
    {
        auto* dialog = waitForDialog ("Delete Preset?");
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (messageOf (*dialog), "Are you sure you want to delete \"Vox\"?");
    }
    answer ("Delete Preset?", "Delete");
    expectSuccess ("Preset \"Vox\" has been deleted.");

    EXPECT_FALSE (file ("Vox").exists());
    EXPECT_EQ (label(), "Presets" + arrow);
}

TEST_F (PresetFlows, MenuResultsActOnThePresetTheItemShowedIfItIsStillThere)
{
    writePreset ("A", 1.0f);
    writePreset ("B", 2.0f);
    writePreset ("C", 3.0f);
    const juce::StringArray shown { "A", "B", "C" };

    // Another instance deletes "C", then "A": the third item's preset is gone, the second's moved up.
    ASSERT_TRUE (file ("C").deleteFile());
    bar->handlePresetMenuResult (PresetLibrary::renameItemBase + 2, shown);
    bar->handlePresetMenuResult (PresetLibrary::deleteItemBase + 2, shown);
    bar->handlePresetMenuResult (PresetLibrary::loadItemBase + 2, shown);
    expectNothingShown();
    // Nothing was loaded: the label still shows no preset, with the mark the writes above left.
    // The bar's own timer may have refreshed it or not by now; refresh it as that timer would.
    bar->refreshPresetLabel();
    EXPECT_EQ (label(), "Presets *" + arrow);

    ASSERT_TRUE (file ("A").deleteFile());
    bar->handlePresetMenuResult (PresetLibrary::deleteItemBase + 1, shown);
    auto* dialog = waitForDialog ("Delete Preset?");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (messageOf (*dialog), "Are you sure you want to delete \"B\"?");
    answer ("Delete Preset?", "Cancel");

    bar->handlePresetMenuResult (PresetLibrary::loadItemBase + 1, shown);
    EXPECT_EQ (label(), "B" + arrow);

    // Factory items, ids outside every range and a dismissed menu.
    bar->handlePresetMenuResult (PresetLibrary::factoryItemBase + 9, shown);
    EXPECT_EQ (label(), "Warm" + arrow);
    for (int result : { 0, 1011, 999, PresetLibrary::deleteItemBase + PresetLibrary::maxUserItems, 910000 })
        bar->handlePresetMenuResult (result, shown);
    expectNothingShown();
    EXPECT_EQ (label(), "Warm" + arrow);
}

TEST_F (PresetFlows, ASuccessMessageClosesItselfOrOnReturn)
{
    bar->showSuccessMessage ("Success", "Preset \"X\" has been saved.");
    ASSERT_NE (waitForDialog ("Success"), nullptr);
    EXPECT_TRUE (pumpUntil (noDialogOpen, 15000));

    bar->showSuccessMessage ("Success", "Preset \"X\" has been saved.");
    auto* dialog = waitForDialog ("Success");
    ASSERT_NE (dialog, nullptr);
    static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil (noDialogOpen, 1000));
}

namespace
{
std::vector<juce::Rectangle<int>> buttonBoundsOf (juce::AlertWindow& dialog)
{
    // The look-and-feel places the buttons when it draws the dialog.
    (void) dialog.createComponentSnapshot (dialog.getLocalBounds());

    std::vector<juce::Rectangle<int>> bounds;
    for (auto* child : dialog.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            bounds.push_back (b->getBounds());

    return bounds;
}

int roundi (float v)  { return (int) std::lround (v); }
} // namespace

TEST_F (PresetFlows, DialogsFitTheEditorAndPlaceTheirButtonsBelowTheText)
{
    // At the smallest size the dialog takes the editor's height and sits over its centre.
    editor->setBounds (500, 300, 400, 200);
    bar->showRenameDialog ("Vox");
    auto* dialog = waitForDialog ("Rename Preset");
    ASSERT_NE (dialog, nullptr);

    const auto W = (float) dialog->getWidth();
    EXPECT_LE (W, 400.0f);
    EXPECT_EQ (dialog->getHeight(), 200);
    EXPECT_EQ (dialog->getBounds().getCentre(), editor->getScreenBounds().getCentre());

    // Two buttons: symmetric about the centre, 3 % of the width apart.
    const auto two = buttonBoundsOf (*dialog);
    ASSERT_EQ (two.size(), 2u);
    const auto bw = 0.3f * W, gap = 0.03f * W;
    EXPECT_EQ (two[0], juce::Rectangle<int> (roundi (0.5f * W - bw - gap / 2.0f), 144, roundi (bw), 36));
    EXPECT_EQ (two[1], juce::Rectangle<int> (roundi (0.5f * W + gap / 2.0f), 144, roundi (bw), 36));
    dialog->triggerButtonClick ("Cancel");
    ASSERT_TRUE (pumpUntil (noDialogOpen));

    // One button: centred, 34 % of the width. A message is never shorter than 175.
    editor->setSize (1456, 728);
    bar->showSuccessMessage ("Success", "Preset \"Vox\" has been saved.");
    dialog = waitForDialog ("Success");
    ASSERT_NE (dialog, nullptr);
    const auto w = (float) dialog->getWidth();
    const auto h = (float) dialog->getHeight();
    EXPECT_GE (h, 175.0f);
    const auto one = buttonBoundsOf (*dialog);
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (one[0], juce::Rectangle<int> (roundi ((w - 0.34f * w) * 0.5f), roundi (0.72f * h), roundi (0.34f * w), roundi (0.18f * h)));
}

TEST_F (PresetFlows, DialogsCloseWithTheBarAndTheirAnswersDoNothing)
{
    writePreset ("Vox", 2.0f);

    bar->showSaveDialog();
    ASSERT_NE (waitForDialog ("Save Preset"), nullptr);
    bar->showDeleteDialog ("Vox");
    ASSERT_NE (waitForDialog ("Delete Preset?"), nullptr);
    bar->showSuccessMessage ("Success", "Preset \"Vox\" has been saved.");
    ASSERT_NE (waitForDialog ("Success"), nullptr);

    editor.reset();
    EXPECT_TRUE (pumpUntil (noDialogOpen));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (presetNames(), "Vox");
}

TEST_F (PresetFlows, AnOpenMenuClosesWithTheBar)
{
    writePreset ("Vox", 2.0f);
    editor->addToDesktop (0);
    editor->setVisible (true);

    bar->showPresetMenu();
    ASSERT_TRUE (pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }));

    // Its look-and-feel must outlive the menu's window, which the framework deletes a little later.
    editor.reset();
    EXPECT_TRUE (pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    EXPECT_EQ (presetNames(), "Vox");
}
