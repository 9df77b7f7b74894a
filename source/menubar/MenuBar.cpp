/*
 * Runs the editor's top strip. It builds and wires the buttons, lays them out in proportion to the
 * bar's height, and polls the processor's preset name, slots and edit history. It also runs the
 * preset menu and the save, rename and delete dialogs. processor and presets stay null until
 * setProcessor, and every action checks for that first. A dialog's path is as follows: makeDialog
 * styles it, openDialog places it, records it in openDialogs and makes it modal, and its callback
 * checks a SafePointer to the bar before it asks the PresetLibrary. The Change that comes back
 * goes to a confirm method, which shows a success message only when the outcome is done. The
 * destructor closes whatever dialogs and menu are still open.
 */
#include "MenuBar.h"

#include "ProductLogo.h"
#include "presets/CurrentPresetRecord.h"
#include "look/PanelFonts.h"
#include "look/PanelRounding.h"
#include "presets/ProductInfo.h"
#include "processor/QuenfieldAudioProcessor.h"

#include <cmath>

namespace
{
using PanelRounding::roundi;

const juce::String quote ("\"");

// Wraps a name in double quotes for the dialog texts: Warm becomes "Warm".
juce::String quoted (const juce::String& name)  { return quote + name + quote; }

juce::String deleteQuestion (const juce::String& name)
{
    return "Are you sure you want to delete " + quoted (name) + "?";
}

juce::String overwriteQuestion (const juce::String& name)
{
    return "A preset named " + quoted (name) + " already exists.\nDo you want to overwrite it?";
}

juce::String savedMessage (const juce::String& name)    { return "Preset " + quoted (name) + " has been saved."; }
juce::String deletedMessage (const juce::String& name)  { return "Preset " + quoted (name) + " has been deleted."; }

juce::String renamedMessage (const juce::String& oldName, const juce::String& newName)
{
    return "Preset " + quoted (oldName) + " was renamed to " + quoted (newName) + ".";
}

using Outcome = PresetLibrary::Outcome;
} // namespace

// Held by shared_ptr so that the menu callback can keep its own reference.
MenuBar::MenuBar()
    : menuLookAndFeel (std::make_shared<MenuBarLookAndFeel>())
{
    saveButton.setLabelText ("Save");

    // These two get no explicit focus order, so the five edit buttons below come before them.
    addAndMakeVisible (presetButton);
    addAndMakeVisible (saveButton);

    presetButton.onClick = [this] { showPresetMenu(); };
    saveButton.onClick = [this] { showSaveDialog(); };

    slotAButton.setLabelText ("A");
    slotBButton.setLabelText ("B");
    undoButton.setSymbol (IconButton::Symbol::undo);
    redoButton.setSymbol (IconButton::Symbol::redo);

    // Titles are the accessible names; the visible labels stay "A", "B" and the arrow symbols.
    const struct { IconButton* button; const char* title; const char* tip; } texts[] = {
        { &slotAButton, "Settings A", "Switch to settings A" },
        { &slotBButton, "Settings B", "Switch to settings B" },
        { &undoButton, "Undo", "Undo (Ctrl+Z)" },
        { &redoButton, "Redo", "Redo (Ctrl+Shift+Z or Ctrl+Y)" },
    };

    for (const auto& t : texts)
    {
        t.button->setTitle (t.title);
        t.button->setTooltip (t.tip);
    }

    // Screen readers hear A and B as a pair of radio buttons, one of them on.
    slotAButton.setRadioGroupId (1);
    slotBButton.setRadioGroupId (1);

    // false selects slot A, true slot B.
    slotAButton.onClick = [this] { switchSlot (false); };
    slotBButton.onClick = [this] { switchSlot (true); };
    copyButton.onClick = [this] { copySlot(); };
    // true undoes, false redoes.
    undoButton.onClick = [this] { undoOrRedo (true); };
    redoButton.onClick = [this] { undoOrRedo (false); };

    // The keyboard reaches these before the preset and save buttons, so that Tab from "Save"
    // still goes on to the first knob.
    int focusOrder = 0;
    // Focus orders 1 to 5 follow the left-to-right order on screen.
    for (auto* b : { &slotAButton, &slotBButton, &copyButton, &undoButton, &redoButton })
    {
        b->setExplicitFocusOrder (++focusOrder);
        addAndMakeVisible (b);
    }

    // createFromImageData returns null for data it cannot parse; paint checks for that before
    // drawing.
    logo = juce::Drawable::createFromImageData (ProductLogo::svg, sizeof (ProductLogo::svg) - 1);

    // Without a processor, this shows the no-preset name, leaves A and B both off and disables
    // undo and redo.
    refreshPresetLabel();
    refreshEditButtons();
}

// SafePointers of dialogs that were already dismissed and deleted read as null, and deleting null
// does nothing. The bar's dialogLookAndFeel is still alive at this point, so no window is left
// using it.
MenuBar::~MenuBar()
{
    // A dialog left behind could outlive the plug-in itself, and its buttons could do nothing.
    for (auto& dialog : openDialogs)
        delete dialog.getComponent();

    // Only one popup menu is open at a time, so while ours is open this closes only ours.
    if (presetMenuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

void MenuBar::setProcessor (QuenfieldAudioProcessor* newProcessor)
{
    // A null processor clears the library too, which switches every action back to doing nothing.
    processor = newProcessor;
    presets = processor != nullptr ? std::make_unique<PresetLibrary> (processor->presets) : nullptr;
    refreshPresetLabel();
    refreshEditButtons();
}

void MenuBar::refreshPresetLabel()
{
    // Used when there is no processor or the name is empty after trimming.
    juce::String text (CurrentPresetRecord::noPresetName);

    if (processor != nullptr)
    {
        const auto name = processor->presets.getCurrentPresetDisplayName().trim();

        if (name.isNotEmpty())
            text = name;
    }

    // Screen readers get the name without the arrow that marks the button as a menu.
    presetButton.setLabelText (text + juce::String::fromUTF8 ("  \xe2\x96\xbe"));
    presetButton.setButtonText (text);
}

void MenuBar::refreshEditButtons()
{
    // Without a processor onB is false, and A is on only when there is a processor, so both
    // toggles show off.
    const bool onB = processor != nullptr && processor->slots.getActive() == SettingsSlots::Slot::b;
    slotAButton.setToggleState (processor != nullptr && ! onB, juce::dontSendNotification);
    slotBButton.setToggleState (onB, juce::dontSendNotification);

    // The copy goes from the slot in use to the other one: on B the label reads "B>A" and the
    // title "Copy B to A".
    const juce::String from = onB ? "B" : "A", to = onB ? "A" : "B";

    // This is polled, so the title and tooltip are set only when the direction has actually
    // changed.
    if (copyButton.getLabelText() != from + ">" + to)
    {
        copyButton.setLabelText (from + ">" + to);
        copyButton.setTitle ("Copy " + from + " to " + to);
        copyButton.setTooltip ("Copy settings " + from + " onto " + to);
    }

    undoButton.setEnabled (processor != nullptr && processor->history.canUndo());
    redoButton.setEnabled (processor != nullptr && processor->history.canRedo());
}

void MenuBar::switchSlot (bool toB)
{
    if (processor == nullptr)
        return;

    processor->switchToSlot (toB ? SettingsSlots::Slot::b : SettingsSlots::Slot::a);
    // Refreshed at once, so the toggles don't wait for the next poll.
    refreshEditButtons();
}

void MenuBar::copySlot()
{
    if (processor == nullptr)
        return;

    processor->copyActiveSlotOntoOther();
    refreshEditButtons();
}

void MenuBar::undoOrRedo (bool undo)
{
    if (processor == nullptr)
        return;

    if (undo)
        processor->history.undo();
    else
        processor->history.redo();

    refreshEditButtons();
}

void MenuBar::refresh()
{
    refreshPresetLabel();
    refreshEditButtons();
}

//==============================================================================
juce::Rectangle<float> MenuBar::getLogoArea() const
{
    // A square 0.9 bar heights on a side, 2 % of the width from the left. At 800 by 50 that is
    // (16, 2.35, 45, 45).
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    return { 0.02f * W, 0.047f * H, 0.9f * H, 0.9f * H };
}

juce::Rectangle<int> MenuBar::getProductNameArea() const
{
    const auto H = (float) getHeight();
    // The product name starts 1.4 bar heights from the left, just right of the logo, and may use
    // half the bar's width. At height 50 it starts at x 70, y 6.
    return { (int) (1.4f * H), (int) (0.12f * H), getWidth() / 2, getHeight() };
}

juce::Rectangle<int> MenuBar::getMakerNameArea() const
{
    const auto H = (float) getHeight();
    // The maker's name sits slightly to the right and lower: x 72, y 27 at height 50.
    return { (int) (1.45f * H), (int) (0.55f * H), getWidth() / 2, getHeight() };
}

void MenuBar::paint (juce::Graphics& g)
{
    // Built on the first paint and shared by every bar after that.
    static const ProductInfo info;
    const auto H = (float) getHeight();

    g.setColour (backgroundColour);
    g.fillRect (getLocalBounds());

    if (logo != nullptr)
        logo->drawWithin (g, getLogoArea(), juce::RectanglePlacement::centred, 1.0f);

    g.setColour (juce::Colour (0xdcdcdcdc));
    // Both font sizes follow the bar's height: 0.4 H for the product and 0.25 H for the maker.
    g.setFont (PanelFonts::plain (0.4f * H));
    g.drawText (info.productName, getProductNameArea(), juce::Justification::topLeft, true);
    g.setFont (PanelFonts::plain (0.25f * H));
    g.drawText (info.companyName, getMakerNameArea(), juce::Justification::topLeft, true);
}

void MenuBar::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    // Menus opened later use item and font sizes taken from this height.
    menuLookAndFeel->setMetricsFromHeight (H);

    // The margin is never below 6 pixels, and the button height never below 18. At H = 50 the
    // margin is 6 and the buttons are 33 high; at H = 100, 12 and 66.
    const auto margin = juce::jmax (0.12f * H, 6.0f);
    const int buttonHeight = roundi (juce::jmax (18.0f, 0.9f * H - 2.0f * margin));
    const int buttonTop = roundi (margin);

    // Slightly left of the centre, with the save button beside it.
    const int presetWidth = roundi (0.24f * W);
    // This puts the preset button's centre 0.3 of its own width left of the bar's centre. At W =
    // 800: width 192 and x 246.4, and the save button goes at 446, 1.8 H wide.
    const auto presetX = 0.5f * W - 0.8f * (float) presetWidth;

    presetButton.setBounds (roundi (presetX), buttonTop, presetWidth, buttonHeight);
    saveButton.setBounds (roundi (0.01f * W + (float) presetWidth + presetX), buttonTop, roundi (1.8f * H), buttonHeight);

    // On the right, in bar heights: A and B close together with the copy beside them, then undo
    // and redo as a pair of their own.
    struct Place { IconButton* button; float gapBefore, width; };
    // Gaps and widths are in bar heights. They add up to 6.6, so at H = 50 the row is 330 pixels
    // wide.
    const Place places[] = { { &slotAButton, 0.0f, 1.0f }, { &slotBButton, 0.1f, 1.0f }, { &copyButton, 0.15f, 1.8f },
                             { &undoButton, 0.45f, 1.0f }, { &redoButton, 0.1f, 1.0f } };

    float total = 0.0f;
    for (const auto& p : places)
        total += p.gapBefore + p.width;

    // The row ends 2 % of the width from the right edge. At 800 by 50, x starts at 454.
    auto x = W - 0.02f * W - total * H;

    for (const auto& p : places)
    {
        x += p.gapBefore * H;
        // The width comes from the rounded ends, so neighbouring buttons neither overlap nor leave
        // a one-pixel gap through rounding.
        p.button->setBounds (roundi (x), buttonTop, roundi (x + p.width * H) - roundi (x), buttonHeight);
        x += p.width * H;
    }
}

//==============================================================================
void MenuBar::showPresetMenu()
{
    // Until a processor is set, the preset button opens nothing.
    if (presets == nullptr)
        return;

    const auto H = (float) getHeight();
    menuLookAndFeel->setMetricsFromHeight (H);

    // The callback keeps this exact list, so a result is resolved against the names the menu
    // showed even if the library changes while the menu is open.
    const auto userNames = presets->getUserPresetNames();
    auto menu = createPresetMenu (userNames);

    // The menu is at least 180 pixels wide, or 4 bar heights if that is more. The deletion check
    // dismisses it if the bar is deleted.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&presetButton)
                             .withMinimumWidth (roundi (juce::jmax (4.0f * H, 180.0f)))
                             .withStandardItemHeight (menuLookAndFeel->itemHeight)
                             .withDeletionCheck (*this);

    // Set before showing; the destructor reads it to close a menu that is still open.
    presetMenuOpen = true;

    // The callback's copy of the look-and-feel keeps it alive until the menu's window is gone.
    menu.showMenuAsync (options, [safeThis = SafePointer<MenuBar> (this), lookAndFeel = menuLookAndFeel, userNames] (int result)
    {
        if (safeThis == nullptr)
            return;

        safeThis->presetMenuOpen = false;
        safeThis->handlePresetMenuResult (result, userNames);
    });
}

// Item ids carry both the action and the index: a factory preset is factoryItemBase + i, and user
// preset i has loadItemBase + i, renameItemBase + i and deleteItemBase + i.
juce::PopupMenu MenuBar::createPresetMenu (const juce::StringArray& userNames) const
{
    juce::PopupMenu menu;
    // The look-and-feel is set on the menu and on every sub-menu, so all of them are drawn the
    // same way.
    menu.setLookAndFeel (menuLookAndFeel.get());

    menu.addSectionHeader ("Factory Presets");

    const auto factoryNames = presets->getFactoryPresetNames();
    // At most maxFactoryItems presets are listed; any further names get no item. The ticked item
    // is the one the library reports as current.
    for (int i = 0; i < juce::jmin (factoryNames.size(), PresetLibrary::maxFactoryItems); ++i)
        menu.addItem (PresetLibrary::factoryItemBase + i, factoryNames[i], true, presets->isCurrentFactoryPreset (factoryNames[i]));

    // With no user presets there is neither a separator nor a second header.
    if (userNames.isEmpty())
        return menu;

    menu.addSeparator();
    menu.addSectionHeader ("User Presets");

    for (int i = 0; i < juce::jmin (userNames.size(), PresetLibrary::maxUserItems); ++i)
    {
        juce::PopupMenu presetMenu;
        presetMenu.setLookAndFeel (menuLookAndFeel.get());
        presetMenu.addItem (PresetLibrary::loadItemBase + i, "Load");
        presetMenu.addItem (PresetLibrary::renameItemBase + i, "Rename");
        presetMenu.addItem (PresetLibrary::deleteItemBase + i, "Delete");
        menu.addSubMenu (userNames[i], presetMenu, true);
    }

    return menu;
}

void MenuBar::handlePresetMenuResult (int result, const juce::StringArray& shownUserNames)
{
    if (presets == nullptr || processor == nullptr)
        return;

    using Action = PresetLibrary::MenuChoice::Action;
    // The library turns the numeric result back into an action and a preset name, using the list
    // that was shown. A dismissed menu presumably resolves to none.
    const auto choice = presets->resolveMenuResult (result, shownUserNames);

    switch (choice.action)
    {
        case Action::loadFactory:
        {
            // The load runs while an EditHistory::Action on the processor's history is alive; the
            // block ends it right after the label refresh.
            const EditHistory::Action step (processor->history);
            presets->loadFactoryPreset (choice.name);
            refreshPresetLabel();
            break;
        }

        case Action::loadUser:
        {
            const EditHistory::Action step (processor->history);
            // The label changes only when the library reports that the load succeeded.
            if (presets->loadUserPreset (choice.name))
                refreshPresetLabel();
            break;
        }

        // Rename and delete only open a dialog; nothing changes until the user confirms there.
        case Action::rename:  showRenameDialog (choice.name); break;
        case Action::remove:  showDeleteDialog (choice.name); break;
        case Action::none:    break;
    }
}

//==============================================================================
void MenuBar::showSaveDialog()
{
    if (presets == nullptr)
        return;

    // The field starts with the library's proposed name. The callback receives the typed text,
    // trimmed.
    showNameDialog ("Save Preset", "Enter a name:", presets->getDefaultSaveName(), "Save",
                    [] (MenuBar& bar, const juce::String& name) { bar.trySavePreset (name); });
}

bool MenuBar::trySavePreset (const juce::String& name)
{
    if (presets == nullptr)
        return false;

    // The first attempt never overwrites; an existing preset comes back as needsConsent.
    const auto change = presets->save (name);

    if (change.outcome == Outcome::needsConsent)
    {
        // The question keeps the name the library reported, and saving again with the overwrite
        // flag happens only on "Overwrite". This call returns false because nothing has been saved
        // yet.
        showQuestion ("Overwrite Preset?", overwriteQuestion (change.name), "Overwrite",
                      [n = change.name] (MenuBar& bar) { bar.confirmSaved (bar.presets->save (n, true)); });
        return false;
    }

    return confirmSaved (change);
}

bool MenuBar::confirmSaved (const PresetLibrary::Change& change)
{
    // Every outcome other than done, including needsConsent, leaves the label alone and shows
    // nothing.
    if (change.outcome != Outcome::done)
        return false;

    refreshPresetLabel();
    showSuccessMessage ("Success", savedMessage (change.name));
    return true;
}

//==============================================================================
void MenuBar::showRenameDialog (const juce::String& oldName)
{
    if (presets == nullptr)
        return;

    showNameDialog ("Rename Preset", "Enter a new name:", oldName, "Rename",
                    [oldName] (MenuBar& bar, const juce::String& newName) { bar.tryRenamePreset (oldName, newName); });
}

void MenuBar::tryRenamePreset (const juce::String& oldName, const juce::String& newName)
{
    if (presets == nullptr)
        return;

    // change.name is the old name and change.newName the new one; an overwrite repeats the rename
    // with the flag set.
    const auto change = presets->rename (oldName, newName);

    if (change.outcome == Outcome::needsConsent)
    {
        showQuestion ("Overwrite Preset?", overwriteQuestion (change.newName), "Overwrite",
                      [o = change.name, n = change.newName] (MenuBar& bar) { bar.confirmRenamed (bar.presets->rename (o, n, true)); });
        return;
    }

    confirmRenamed (change);
}

void MenuBar::confirmRenamed (const PresetLibrary::Change& change)
{
    if (change.outcome != Outcome::done)
        return;

    refreshPresetLabel();
    showSuccessMessage ("Success", renamedMessage (change.name, change.newName));
}

//==============================================================================
void MenuBar::showDeleteDialog (const juce::String& name)
{
    if (presets == nullptr)
        return;

    // A delete always asks first; the preset is removed only from the question's callback.
    showQuestion ("Delete Preset?", deleteQuestion (name), "Delete",
                  [name] (MenuBar& bar) { bar.confirmDeleted (bar.presets->remove (name)); });
}

void MenuBar::confirmDeleted (const PresetLibrary::Change& change)
{
    if (change.outcome != Outcome::done)
        return;

    refreshPresetLabel();
    showSuccessMessage ("Success", deletedMessage (change.name));
}

void MenuBar::showSuccessMessage (const juce::String& title, const juce::String& message)
{
    // The framework deletes this message when it is dismissed. After 3 seconds the timer closes it
    // with result 0, unless the user has already closed it and the SafePointer reads null.
    auto window = makeDialog (title, message, juce::MessageBoxIconType::NoIcon);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));

    const SafePointer<juce::AlertWindow> safeWindow (window.get());
    openDialog (std::move (window), nullptr, true);

    juce::Timer::callAfterDelay (3000, [safeWindow]
    {
        if (auto* w = safeWindow.getComponent())
            w->exitModalState (0);
    });
}

void MenuBar::placeDialog (juce::AlertWindow& window)
{
    // Dialogs centre on the plug-in editor, or on the top-level component when the bar sits in
    // none.
    juce::Component* reference = findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (reference == nullptr)
        reference = getTopLevelComponent();

    // As shown on screen, so that a scaling transform on the editor or above it counts.
    const auto shown = reference->localAreaToGlobal (reference->getLocalBounds());

    // The width is capped at the shown area's width. The height is at least 175 but no more than
    // the shown height, so a 300 by 120 dialog over an 800 by 500 editor becomes 300 by 175.
    const int width = juce::jmin (window.getWidth(), shown.getWidth());
    const int height = juce::jmin (juce::jmax (window.getHeight(), 175), shown.getHeight());

    window.setSize (width, height);
    window.centreAroundComponent (reference, width, height);
}

//==============================================================================
std::unique_ptr<juce::AlertWindow> MenuBar::makeDialog (const juce::String& title, const juce::String& message,
                                                        juce::MessageBoxIconType iconType)
{
    // No associated component; placement is left to placeDialog.
    auto window = std::make_unique<juce::AlertWindow> (title, message, iconType, nullptr);
    // The dialogs use the bar's own look-and-feel, and the destructor deletes open dialogs before
    // this member goes.
    window->setLookAndFeel (&dialogLookAndFeel);
    return window;
}

void MenuBar::showNameDialog (const juce::String& title, const juce::String& message, const juce::String& initialName,
                              const juce::String& confirmText,
                              std::function<void (MenuBar&, const juce::String&)> onConfirm)
{
    auto window = makeDialog (title, message, juce::MessageBoxIconType::NoIcon);
    // "presetName" is the key for getTextEditor and getTextEditorContents below; all three must
    // match.
    window->addTextEditor ("presetName", initialName, "Preset Name:");
    // The on-screen label is drawn by the window; screen readers need it on the field itself.
    window->getTextEditor ("presetName")->setTitle ("Preset Name");
    window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const SafePointer<juce::AlertWindow> safeWindow (window.get());

    // Result 1 is the confirming button or Return, and 0 is Cancel or Escape. The window is not
    // deleted on dismissal, so the callback can still read its field; it deletes the window itself
    // afterwards.
    auto* callback = juce::ModalCallbackFunction::create (
        [safeThis = SafePointer<MenuBar> (this), safeWindow, onConfirm = std::move (onConfirm)] (int result)
        {
            if (result == 1 && safeThis != nullptr && safeThis->presets != nullptr && safeWindow != nullptr)
                onConfirm (*safeThis, safeWindow->getTextEditorContents ("presetName").trim());

            delete safeWindow.getComponent();
        });

    openDialog (std::move (window), callback, false);

    // Typing goes straight into the field, replacing the proposed name.
    if (auto* field = safeWindow->getTextEditor ("presetName"))
        field->grabKeyboardFocus();
}

void MenuBar::showQuestion (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                            std::function<void (MenuBar&)> onConfirm)
{
    auto window = makeDialog (title, message, juce::MessageBoxIconType::WarningIcon);
    window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // This callback never touches the window, so the framework can delete it on dismissal.
    auto* callback = juce::ModalCallbackFunction::create (
        [safeThis = SafePointer<MenuBar> (this), onConfirm = std::move (onConfirm)] (int result)
        {
            if (result == 1 && safeThis != nullptr && safeThis->presets != nullptr)
                onConfirm (*safeThis);
        });

    openDialog (std::move (window), callback, true);
}

void MenuBar::openDialog (std::unique_ptr<juce::AlertWindow> window, juce::ModalComponentManager::Callback* callback,
                          bool deleteWhenDismissed)
{
    placeDialog (*window);

    // Deleted dialogs are dropped first, so the list holds only live windows.
    openDialogs.removeIf ([] (const SafePointer<juce::AlertWindow>& d) { return d == nullptr; });
    openDialogs.add (window.get());

    // From here on the framework (deleteWhenDismissed) or the dialog's callback deletes it.
    window.release()->enterModalState (true, callback, deleteWhenDismissed);
}
