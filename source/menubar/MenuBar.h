#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "DialogLookAndFeel.h"
#include "IconButton.h"
#include "MenuBarLookAndFeel.h"
#include "look/VerticalBlankRefresher.h"
#include "presets/PresetLibrary.h"

class QuenfieldAudioProcessor;

// The strip along the top of the editor: logo and names, the preset button with the current
// preset's name, the save button, and on the right the A/B buttons with the copy between the two
// slots, and undo and redo. The processor's SettingsSlots and EditHistory decide; the bar shows
// their state (polled while on screen) and asks. The preset button opens the preset menu (factory presets,
// and the user's presets with "Load", "Rename" and "Delete"); saving, renaming and deleting go
// through dialogs. Menus and dialogs are asynchronous; their callbacks do nothing once the bar is
// gone. The bar polls the processor for the current preset: the processor sends no notifications.
class MenuBar : public juce::Component
{
public:
    MenuBar();
    ~MenuBar() override;

    // Set once by the editor; until then the buttons do nothing.
    void setProcessor (QuenfieldAudioProcessor*);
    void refreshPresetLabel();
    // The A/B buttons show the slot in use; undo and redo are enabled when there is a step.
    void refreshEditButtons();

    // The preset's name and the edit buttons afresh. The vertical blank calls it every
    // refreshMilliseconds while the bar is on screen.
    void refresh();
    static constexpr double refreshMilliseconds = 125.0;

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // The preset menu and the dialogs. What they offer and what a choice does is decided by the
    // bar's PresetLibrary; the bar shows, asks and confirms.
    void showPresetMenu();
    // shownUserNames: the user presets the menu listed, in menu order.
    void handlePresetMenuResult (int result, const juce::StringArray& shownUserNames);

    void showSaveDialog();
    // Saves at once and returns true, or asks first when the name addresses an existing preset.
    bool trySavePreset (const juce::String& name);

    void showRenameDialog (const juce::String& oldName);
    // Renames at once, or asks first when the new name addresses an existing preset.
    void tryRenamePreset (const juce::String& oldName, const juce::String& newName);

    void showDeleteDialog (const juce::String& name);

    void showSuccessMessage (const juce::String& title, const juce::String& message);
    void placeDialog (juce::AlertWindow& window);

    // Null until the processor is set.
    PresetLibrary* getPresetLibrary() const noexcept  { return presets.get(); }

private:
    friend struct MenuBarTestAccess;

    // The factory presets, with the current one ticked, and each listed user preset as a sub-menu.
    juce::PopupMenu createPresetMenu (const juce::StringArray& userNames) const;

    void switchSlot (bool toB);
    void copySlot();
    void undoOrRedo (bool undo);

    juce::Rectangle<float> getLogoArea() const;
    juce::Rectangle<int> getProductNameArea() const;
    juce::Rectangle<int> getMakerNameArea() const;

    // A change that was done gets the new label and its confirmation; anything else shows nothing.
    bool confirmSaved (const PresetLibrary::Change&);
    void confirmRenamed (const PresetLibrary::Change&);
    void confirmDeleted (const PresetLibrary::Change&);

    std::unique_ptr<juce::AlertWindow> makeDialog (const juce::String& title, const juce::String& message,
                                                   juce::MessageBoxIconType iconType);
    // A text-field dialog ("Save", "Rename"); its callback deletes it after calling onConfirm.
    void showNameDialog (const juce::String& title, const juce::String& message, const juce::String& initialName,
                         const juce::String& confirmText, std::function<void (MenuBar&, const juce::String&)> onConfirm);
    // A warning with a confirming button and "Cancel"; the framework deletes it.
    void showQuestion (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                       std::function<void (MenuBar&)> onConfirm);
    void openDialog (std::unique_ptr<juce::AlertWindow> window, juce::ModalComponentManager::Callback* callback,
                     bool deleteWhenDismissed);

    QuenfieldAudioProcessor* processor = nullptr;
    std::unique_ptr<PresetLibrary> presets;

    IconButton presetButton { "Preset" };
    IconButton saveButton { "Save" };
    IconButton slotAButton { "A" }, slotBButton { "B" }, copyButton { "Copy" };
    IconButton undoButton { "Undo" }, redoButton { "Redo" };

    // Shared with the open menu, whose window the framework deletes a moment after the menu
    // closes, possibly after the bar has gone.
    std::shared_ptr<MenuBarLookAndFeel> menuLookAndFeel;
    DialogLookAndFeel dialogLookAndFeel;

    std::unique_ptr<juce::Drawable> logo;
    juce::Colour backgroundColour { 0xff0a0b0c };

    // Dialogs still open; they close with the bar, since nothing they offer could be done anymore.
    juce::Array<juce::Component::SafePointer<juce::AlertWindow>> openDialogs;
    bool presetMenuOpen = false;

    // Last, so that it stops calling before anything it refreshes goes.
    VerticalBlankRefresher refresher { *this, refreshMilliseconds, [this] { refresh(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBar)
};
