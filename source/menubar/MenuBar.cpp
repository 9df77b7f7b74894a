#include "MenuBar.h"

#include "ProductLogo.h"
#include "editor/PanelFonts.h"
#include "presets/PresetManager.h"
#include "presets/ProductInfo.h"
#include "processor/QuenfieldAudioProcessor.h"

#include <cmath>

namespace
{
// Halves away from zero, unlike juce::roundToInt.
int roundi (float v)  { return (int) std::lround (v); }

const juce::String quote ("\"");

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

bool sameFile (const juce::String& a, const juce::String& b)
{
    return PresetManager::sanitisePresetName (a).equalsIgnoreCase (PresetManager::sanitisePresetName (b));
}
} // namespace

MenuBar::MenuBar()
    : menuLookAndFeel (std::make_shared<MenuBarLookAndFeel>())
{
    presetButton.setLabelText (juce::String::fromUTF8 ("Presets  \xe2\x96\xbe"));
    saveButton.setLabelText ("Save");

    addAndMakeVisible (presetButton);
    addAndMakeVisible (saveButton);

    presetButton.onClick = [this] { showPresetMenu(); };
    saveButton.onClick = [this] { showSaveDialog(); };

    logo = juce::Drawable::createFromImageData (ProductLogo::svg, sizeof (ProductLogo::svg) - 1);

    startTimer (125);
}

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
    processor = newProcessor;
    refreshPresetLabel();
}

void MenuBar::refreshPresetLabel()
{
    juce::String text ("Presets");

    if (processor != nullptr)
    {
        const auto name = processor->getCurrentPresetDisplayName().trim();

        if (name.isNotEmpty() && name != "Preset")
            text = name;
    }

    presetButton.setLabelText (text + juce::String::fromUTF8 ("  \xe2\x96\xbe"));
}

void MenuBar::timerCallback()
{
    refreshPresetLabel();
}

//==============================================================================
juce::Rectangle<float> MenuBar::getLogoArea() const
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    return { 0.02f * W, 0.047f * H, 0.9f * H, 0.9f * H };
}

juce::Rectangle<int> MenuBar::getProductNameArea() const
{
    const auto H = (float) getHeight();
    return { (int) (1.4f * H), (int) (0.12f * H), getWidth() / 2, getHeight() };
}

juce::Rectangle<int> MenuBar::getMakerNameArea() const
{
    const auto H = (float) getHeight();
    return { (int) (1.45f * H), (int) (0.55f * H), getWidth() / 2, getHeight() };
}

void MenuBar::paint (juce::Graphics& g)
{
    static const ProductInfo info;
    const auto H = (float) getHeight();

    g.setColour (backgroundColour);
    g.fillRect (getLocalBounds());

    if (logo != nullptr)
        logo->drawWithin (g, getLogoArea(), juce::RectanglePlacement::centred, 1.0f);

    g.setColour (juce::Colour (0xdcdcdcdc));
    g.setFont (PanelFonts::plain (0.4f * H));
    g.drawText (info.productName, getProductNameArea(), juce::Justification::topLeft, true);
    g.setFont (PanelFonts::plain (0.25f * H));
    g.drawText (info.companyName, getMakerNameArea(), juce::Justification::topLeft, true);
}

void MenuBar::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    menuLookAndFeel->setMetricsFromHeight (H);

    const auto margin = juce::jmax (0.12f * H, 6.0f);
    const int buttonHeight = roundi (juce::jmax (18.0f, 0.9f * H - 2.0f * margin));
    const int buttonTop = roundi (margin);

    // Slightly left of the centre, with the save button beside it.
    const int presetWidth = roundi (0.24f * W);
    const auto presetX = 0.5f * W - 0.8f * (float) presetWidth;

    presetButton.setBounds (roundi (presetX), buttonTop, presetWidth, buttonHeight);
    saveButton.setBounds (roundi (0.01f * W + (float) presetWidth + presetX), buttonTop, roundi (1.8f * H), buttonHeight);
}

//==============================================================================
void MenuBar::showPresetMenu()
{
    if (processor == nullptr)
        return;

    const auto H = (float) getHeight();
    menuLookAndFeel->setMetricsFromHeight (H);

    const auto userNames = processor->presetManager.getUserPresetNames();
    auto menu = createPresetMenu (userNames);

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&presetButton)
                             .withMinimumWidth (roundi (juce::jmax (4.0f * H, 180.0f)))
                             .withStandardItemHeight (menuLookAndFeel->itemHeight)
                             .withDeletionCheck (*this);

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

juce::PopupMenu MenuBar::createPresetMenu (const juce::StringArray& userNames) const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (menuLookAndFeel.get());

    const auto currentName = processor->getCurrentPresetName();
    const bool currentIsUser = processor->isCurrentPresetUser();

    menu.addSectionHeader ("Factory Presets");

    const auto factoryNames = QuenfieldAudioProcessor::getFactoryPresetNames();
    for (int i = 0; i < juce::jmin (factoryNames.size(), maxFactoryItems); ++i)
        menu.addItem (factoryItemBase + i, factoryNames[i], true, ! currentIsUser && currentName == factoryNames[i]);

    if (userNames.isEmpty())
        return menu;

    menu.addSeparator();
    menu.addSectionHeader ("User Presets");

    for (int i = 0; i < juce::jmin (userNames.size(), maxUserItems); ++i)
    {
        juce::PopupMenu presetMenu;
        presetMenu.setLookAndFeel (menuLookAndFeel.get());
        presetMenu.addItem (loadItemBase + i, "Load");
        presetMenu.addItem (renameItemBase + i, "Rename");
        presetMenu.addItem (deleteItemBase + i, "Delete");
        menu.addSubMenu (userNames[i], presetMenu, true);
    }

    return menu;
}

void MenuBar::handlePresetMenuResult (int result, const juce::StringArray& shownUserNames)
{
    if (result == 0 || processor == nullptr)
        return;

    if (result >= factoryItemBase && result < factoryItemBase + maxFactoryItems)
    {
        const auto names = QuenfieldAudioProcessor::getFactoryPresetNames();
        const int index = result - factoryItemBase;

        if (index < names.size())
        {
            processor->loadFactoryPreset (names[index]);
            refreshPresetLabel();
        }

        return;
    }

    enum class Action { load, rename, remove };
    Action action;
    int index;

    if (result >= loadItemBase && result < loadItemBase + maxUserItems)
        action = Action::load, index = result - loadItemBase;
    else if (result >= renameItemBase && result < renameItemBase + maxUserItems)
        action = Action::rename, index = result - renameItemBase;
    else if (result >= deleteItemBase && result < deleteItemBase + maxUserItems)
        action = Action::remove, index = result - deleteItemBase;
    else
        return;

    // Another instance may have added, renamed or deleted presets while the menu was open: act on
    // the preset the item showed, and only if it is still there.
    if (index >= shownUserNames.size())
        return;

    const auto name = shownUserNames[index];

    if (! processor->presetManager.getUserPresetNames().contains (name))
        return;

    switch (action)
    {
        case Action::load:
            if (processor->loadUserPreset (name))
                refreshPresetLabel();
            break;

        case Action::rename:  showRenameDialog (name); break;
        case Action::remove:  showDeleteDialog (name); break;
    }
}

//==============================================================================
void MenuBar::showSaveDialog()
{
    if (processor == nullptr)
        return;

    showNameDialog ("Save Preset", "Enter a name:", getDefaultSaveName(), "Save",
                    [] (MenuBar& bar, const juce::String& name) { bar.trySavePreset (name); });
}

juce::String MenuBar::getDefaultSaveName() const
{
    if (processor == nullptr)
        return "MyPreset";

    if (processor->isCurrentPresetUser())
    {
        const auto name = processor->getCurrentPresetName().trim();

        if (name.isNotEmpty())
            return name;
    }

    return makeUniquePresetName ("MyPreset", {});
}

juce::String MenuBar::makeUniquePresetName (const juce::String& base, const juce::String& exclude) const
{
    if (processor == nullptr)
        return base;

    auto b = base.trim();
    if (b.isEmpty())
        b = "MyPreset";

    const auto names = processor->presetManager.getUserPresetNames();

    const auto isTaken = [&] (const juce::String& candidate)
    {
        for (const auto& name : names)
            if (name.equalsIgnoreCase (candidate) && ! (exclude.isNotEmpty() && name.equalsIgnoreCase (exclude)))
                return true;

        return false;
    };

    if (! isTaken (b))
        return b;

    for (int number = 1; number <= 9999; ++number)
        if (! isTaken (b + juce::String (number)))
            return b + juce::String (number);

    return b + "_New";
}

juce::String MenuBar::findUserPreset (const juce::String& name) const
{
    if (processor == nullptr || name.trim().isEmpty())
        return {};

    const auto fileName = PresetManager::sanitisePresetName (name);

    for (const auto& listed : processor->presetManager.getUserPresetNames())
        if (listed.equalsIgnoreCase (fileName))
            return listed;

    return {};
}

bool MenuBar::userPresetExists (const juce::String& name) const
{
    return findUserPreset (name).isNotEmpty();
}

bool MenuBar::trySavePreset (const juce::String& name)
{
    if (processor == nullptr)
        return false;

    const auto n = name.trim();

    if (n.isEmpty())
        return false;

    if (userPresetExists (n))
    {
        showQuestion ("Overwrite Preset?", overwriteQuestion (n), "Overwrite",
                      [n] (MenuBar& bar) { bar.saveAndConfirm (n); });
        return false;
    }

    return saveAndConfirm (n);
}

bool MenuBar::saveAndConfirm (const juce::String& name)
{
    if (! processor->saveUserPreset (name))
        return false;

    refreshPresetLabel();
    showSuccessMessage ("Success", savedMessage (name));
    return true;
}

//==============================================================================
void MenuBar::showRenameDialog (const juce::String& oldName)
{
    if (processor == nullptr)
        return;

    showNameDialog ("Rename Preset", "Enter a new name:", oldName, "Rename",
                    [oldName] (MenuBar& bar, const juce::String& newName) { bar.tryRenamePreset (oldName, newName); });
}

void MenuBar::tryRenamePreset (const juce::String& oldName, const juce::String& newName)
{
    if (processor == nullptr)
        return;

    const auto o = oldName.trim();
    const auto n = newName.trim();

    // Names that address the same file are the same preset.
    if (o.isEmpty() || n.isEmpty() || sameFile (o, n))
        return;

    if (userPresetExists (n))
    {
        showQuestion ("Overwrite Preset?", overwriteQuestion (n), "Overwrite",
                      [o, n] (MenuBar& bar) { bar.replaceByRename (o, n); });
        return;
    }

    if (processor->renameUserPreset (o, n))
    {
        refreshPresetLabel();
        showSuccessMessage ("Success", renamedMessage (o, n));
    }
}

void MenuBar::replaceByRename (const juce::String& oldName, const juce::String& newName)
{
    if (processor == nullptr)
        return;

    // The preset in the way is moved aside first and deleted only once the rename has worked, so
    // that a failed rename can put it back.
    auto displaced = findUserPreset (newName);
    if (displaced.isEmpty())
        displaced = newName;

    auto backup = newName + "__backup";
    for (int number = 1; findUserPreset (backup).isNotEmpty(); ++number)
        backup = newName + "__backup" + juce::String (number);

    if (! processor->renameUserPreset (displaced, backup))
        return;

    if (processor->renameUserPreset (oldName, newName))
    {
        processor->deleteUserPreset (backup);
        refreshPresetLabel();
        showSuccessMessage ("Success", renamedMessage (oldName, newName));
    }
    else
    {
        processor->renameUserPreset (backup, displaced);
    }
}

//==============================================================================
void MenuBar::showDeleteDialog (const juce::String& name)
{
    if (processor == nullptr)
        return;

    showQuestion ("Delete Preset?", deleteQuestion (name), "Delete", [name] (MenuBar& bar)
    {
        if (bar.processor->deleteUserPreset (name))
        {
            bar.refreshPresetLabel();
            bar.showSuccessMessage ("Success", deletedMessage (name));
        }
    });
}

void MenuBar::showSuccessMessage (const juce::String& title, const juce::String& message)
{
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
    juce::Component* reference = findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (reference == nullptr)
        reference = getTopLevelComponent();

    // As shown on screen, so that a scaling transform on the editor or above it counts.
    const auto shown = reference->localAreaToGlobal (reference->getLocalBounds());

    const int width = juce::jmin (window.getWidth(), shown.getWidth());
    const int height = juce::jmin (juce::jmax (window.getHeight(), 175), shown.getHeight());

    window.setSize (width, height);
    window.centreAroundComponent (reference, width, height);
}

//==============================================================================
std::unique_ptr<juce::AlertWindow> MenuBar::makeDialog (const juce::String& title, const juce::String& message,
                                                        juce::MessageBoxIconType iconType)
{
    auto window = std::make_unique<juce::AlertWindow> (title, message, iconType, nullptr);
    window->setLookAndFeel (&dialogLookAndFeel);
    return window;
}

void MenuBar::showNameDialog (const juce::String& title, const juce::String& message, const juce::String& initialName,
                              const juce::String& confirmText,
                              std::function<void (MenuBar&, const juce::String&)> onConfirm)
{
    auto window = makeDialog (title, message, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("presetName", initialName, "Preset Name:");
    window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const SafePointer<juce::AlertWindow> safeWindow (window.get());

    auto* callback = juce::ModalCallbackFunction::create (
        [safeThis = SafePointer<MenuBar> (this), safeWindow, onConfirm = std::move (onConfirm)] (int result)
        {
            if (result == 1 && safeThis != nullptr && safeThis->processor != nullptr && safeWindow != nullptr)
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

    auto* callback = juce::ModalCallbackFunction::create (
        [safeThis = SafePointer<MenuBar> (this), onConfirm = std::move (onConfirm)] (int result)
        {
            if (result == 1 && safeThis != nullptr && safeThis->processor != nullptr)
                onConfirm (*safeThis);
        });

    openDialog (std::move (window), callback, true);
}

void MenuBar::openDialog (std::unique_ptr<juce::AlertWindow> window, juce::ModalComponentManager::Callback* callback,
                          bool deleteWhenDismissed)
{
    placeDialog (*window);

    openDialogs.removeIf ([] (const SafePointer<juce::AlertWindow>& d) { return d == nullptr; });
    openDialogs.add (window.get());

    // From here on the framework (deleteWhenDismissed) or the dialog's callback deletes it.
    window.release()->enterModalState (true, callback, deleteWhenDismissed);
}
