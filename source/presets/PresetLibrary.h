#pragma once

#include <juce_core/juce_core.h>

class PresetSession;

// The rules of working with presets, apart from any window: which name a save proposes, which
// user preset a name addresses, when saving or renaming would replace a preset (and so needs the
// user's consent first), how a rename onto a preset keeps the one it replaces until the rename
// has worked, and what a menu item still means once the presets have changed under an open menu.
// The menu bar shows menus and dialogs and asks this class; quenfield-render finds presets by name
// through it. Message thread only, like the session's operations that it calls.
class PresetLibrary
{
public:
    explicit PresetLibrary (PresetSession&);

    juce::StringArray getFactoryPresetNames() const;
    juce::StringArray getUserPresetNames() const;

    // The factory preset that is current, modified or not. A user preset of the same name is not.
    bool isCurrentFactoryPreset (const juce::String& name) const;

    void loadFactoryPreset (const juce::String& name);
    bool loadUserPreset (const juce::String& name);

    //==============================================================================
    // Names. A name addresses the file that its sanitised form names, and names are told apart
    // ignoring case, as file names are on Windows.

    // What a save proposes: the current user preset's name, or else a free "MyPreset" name.
    juce::String getDefaultSaveName() const;
    // `base` trimmed ("MyPreset" when that is empty) if no user preset has that name, else it
    // followed by the first free number from 1 to 9999, else followed by "_New". A user preset
    // named `exclude` does not count.
    juce::String makeUniquePresetName (const juce::String& base, const juce::String& exclude) const;
    // The listed user preset that the name addresses; empty if none.
    juce::String findUserPreset (const juce::String& name) const;
    bool userPresetExists (const juce::String& name) const;

    //==============================================================================
    // Saving, renaming and deleting. Each says what happened, for the caller to show.
    enum class Outcome
    {
        nothingToDo,    // an empty name, or a rename to a name that addresses the same file
        needsConsent,   // it would replace another preset: ask, then call again with replace
        done,
        failed
    };

    struct Change
    {
        Outcome outcome = Outcome::nothingToDo;
        juce::String name;      // the preset's name as used (trimmed, for a save or a rename)
        juce::String newName;   // a rename's new name, trimmed
    };

    Change save (const juce::String& name, bool replace = false);
    // With replace, a preset in the way is moved aside under a free "__backup" name, deleted once
    // the rename has worked, and put back if it has not.
    Change rename (const juce::String& oldName, const juce::String& newName, bool replace = false);
    Change remove (const juce::String& name);

    //==============================================================================
    // The preset menu's item ids, and how many items of each kind it lists at most, so that no id
    // can ever fall into another kind's range.
    static constexpr int factoryItemBase = 1000, loadItemBase = 2000, renameItemBase = 5000, deleteItemBase = 8000;
    static constexpr int maxFactoryItems = loadItemBase - factoryItemBase;
    static constexpr int maxUserItems = renameItemBase - loadItemBase;

    struct MenuChoice
    {
        enum class Action { none, loadFactory, loadUser, rename, remove };

        Action action = Action::none;
        juce::String name;
    };

    // What a menu result means now. shownUserNames are the user presets the menu listed, in menu
    // order: another instance may have added, renamed or deleted presets while it was open, so a
    // result acts on the preset its item showed, and only if that preset is still there.
    MenuChoice resolveMenuResult (int result, const juce::StringArray& shownUserNames) const;

    //==============================================================================
    // A preset named on its own, as on a command line: names match exactly, and a factory preset
    // comes before a user preset of the same name.
    enum class Kind { none, factory, user };
    Kind findByName (const juce::String& name) const;
    // A preset whose name differs only in case or surrounding blanks, for a "did you mean"; empty
    // if there is none.
    juce::String findSimilarName (const juce::String& name) const;

private:
    PresetSession& session;
};
