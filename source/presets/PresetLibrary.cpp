/*
 * Forwards listing and loading to the PresetSession, and layers the name rules on top: sameFile
 * and findUserPreset map a typed name to the file the store would use, and save and rename consult
 * them before touching disk. rename with replace runs a three-step move-aside, rename,
 * delete-or-restore sequence through the session. resolveMenuResult turns a menu id back into an
 * action by range and re-checks the preset against the current listing.
 */
#include "PresetLibrary.h"

#include "PresetSession.h"

namespace
{
// Two names are the same file when their sanitised forms match ignoring case, as the store would
// name both files alike.
bool sameFile (const juce::String& a, const juce::String& b)
{
    return PresetStore::sanitisePresetName (a).equalsIgnoreCase (PresetStore::sanitisePresetName (b));
}
} // namespace

PresetLibrary::PresetLibrary (PresetSession& s)
    : session (s)
{
}

juce::StringArray PresetLibrary::getFactoryPresetNames() const
{
    return PresetSession::getFactoryPresetNames();
}

juce::StringArray PresetLibrary::getUserPresetNames() const
{
    return session.getUserPresetNames();
}

bool PresetLibrary::isCurrentFactoryPreset (const juce::String& name) const
{
    // Requires the session's current preset to be a non-user one and an exact, case-sensitive name
    // match.
    return ! session.isCurrentPresetUser() && session.getCurrentPresetName() == name;
}

void PresetLibrary::loadFactoryPreset (const juce::String& name)
{
    session.loadFactoryPreset (name);
}

bool PresetLibrary::loadUserPreset (const juce::String& name)
{
    return session.loadUserPreset (name);
}

//==============================================================================
juce::String PresetLibrary::getDefaultSaveName() const
{
    // Only a current user preset's name is proposed; a factory preset or none leads to a fresh
    // numbered "MyPreset" name.
    if (session.isCurrentPresetUser())
    {
        const auto name = session.getCurrentPresetName().trim();

        if (name.isNotEmpty())
            return name;
    }

    return makeUniquePresetName ("MyPreset", {});
}

juce::String PresetLibrary::makeUniquePresetName (const juce::String& base, const juce::String& exclude) const
{
    auto b = base.trim();
    if (b.isEmpty())
        b = "MyPreset";

    const auto names = getUserPresetNames();

    // A listed name blocks a candidate when it matches ignoring case, unless that listed name is
    // `exclude`, so a preset being renamed does not block its own name.
    const auto isTaken = [&] (const juce::String& candidate)
    {
        for (const auto& name : names)
            if (name.equalsIgnoreCase (candidate) && ! (exclude.isNotEmpty() && name.equalsIgnoreCase (exclude)))
                return true;

        return false;
    };

    if (! isTaken (b))
        return b;

    // Example: with "MyPreset" and "mypreset1" listed, "MyPreset1" is taken ignoring case and
    // "MyPreset2" is returned.
    for (int number = 1; number <= 9999; ++number)
        if (! isTaken (b + juce::String (number)))
            return b + juce::String (number);

    // Reached only once every numbered name from 1 to 9999 is taken.
    return b + "_New";
}

juce::String PresetLibrary::findUserPreset (const juce::String& name) const
{
    if (name.trim().isEmpty())
        return {};

    // The match is made on the sanitised form, so the result is the spelling on disk, e.g. "vox"
    // finds a listed "Vox".
    const auto fileName = PresetStore::sanitisePresetName (name);

    for (const auto& listed : getUserPresetNames())
        if (listed.equalsIgnoreCase (fileName))
            return listed;

    return {};
}

bool PresetLibrary::userPresetExists (const juce::String& name) const
{
    return findUserPreset (name).isNotEmpty();
}

//==============================================================================
PresetLibrary::Change PresetLibrary::save (const juce::String& name, bool replace)
{
    // The outcome stays nothingToDo when the trimmed name is empty.
    Change change;
    change.name = name.trim();

    if (change.name.isEmpty())
        return change;

    // "Vox!" is written to the file of "Vox": that too replaces a preset.
    if (! replace && userPresetExists (change.name))
    {
        change.outcome = Outcome::needsConsent;
    }
    else
    {
        // Reported under the name the store keeps it by.
        const auto storedName = session.getStore().getStoredName (change.name);
        // On success the change reports the store's spelling looked up just before, not the typed
        // one.
        change.outcome = session.saveUserPreset (change.name) ? Outcome::done : Outcome::failed;

        if (change.outcome == Outcome::done)
            change.name = storedName;
    }

    return change;
}

PresetLibrary::Change PresetLibrary::rename (const juce::String& oldName, const juce::String& newName, bool replace)
{
    Change change;
    change.name = oldName.trim();
    change.newName = newName.trim();
    const auto& o = change.name;
    const auto& n = change.newName;

    // Names that address the same file are the same preset.
    if (o.isEmpty() || n.isEmpty() || sameFile (o, n))
        return change;

    // Without consent an existing target only asks for it; the rename itself refuses a taken name
    // too.
    if (! replace)
    {
        if (userPresetExists (n))
            change.outcome = Outcome::needsConsent;
        else
            change.outcome = session.renameUserPreset (o, n) ? Outcome::done : Outcome::failed;

        return change;
    }

    // The preset in the way is moved aside first and deleted only once the rename has worked, so
    // that a failed rename can put it back. The name moved aside is the one actually on disk.
    auto displaced = findUserPreset (n);
    if (displaced.isEmpty())
        displaced = n;

    // Example: for "Vox" with "Vox__backup" listed, the loop tries "Vox__backup1", then
    // "Vox__backup2", until no listed preset matches.
    auto backup = n + "__backup";
    for (int number = 1; findUserPreset (backup).isNotEmpty(); ++number)
        backup = n + "__backup" + juce::String (number);

    // Stays failed on every path unless the rename below succeeds.
    change.outcome = Outcome::failed;

    // If the preset in the way cannot be moved aside, nothing has changed on disk and the rename
    // is not tried.
    if (! session.renameUserPreset (displaced, backup))
        return change;

    if (session.renameUserPreset (o, n))
    {
        session.deleteUserPreset (backup);
        change.outcome = Outcome::done;
    }
    else
    {
        // Moves the displaced preset back under the name it had on disk; the outcome stays failed
        // either way.
        session.renameUserPreset (backup, displaced);
    }

    return change;
}

PresetLibrary::Change PresetLibrary::remove (const juce::String& name)
{
    Change change;
    change.name = name;
    // The name is passed untrimmed, and the outcome is exactly the session's delete result.
    change.outcome = session.deleteUserPreset (name) ? Outcome::done : Outcome::failed;
    return change;
}

//==============================================================================
PresetLibrary::MenuChoice PresetLibrary::resolveMenuResult (int result, const juce::StringArray& shownUserNames) const
{
    using Action = MenuChoice::Action;

    // Factory ids map by offset onto the current factory list, e.g. 1003 is index 3; an index past
    // the list yields no action.
    if (result >= factoryItemBase && result < factoryItemBase + maxFactoryItems)
    {
        const auto names = getFactoryPresetNames();
        const int index = result - factoryItemBase;

        if (index < names.size())
            return { Action::loadFactory, names[index] };

        return {};
    }

    Action action;
    int index;

    // Each user range is maxUserItems wide, e.g. 5002 renames shownUserNames[2].
    if (result >= loadItemBase && result < loadItemBase + maxUserItems)
        action = Action::loadUser, index = result - loadItemBase;
    else if (result >= renameItemBase && result < renameItemBase + maxUserItems)
        action = Action::rename, index = result - renameItemBase;
    else if (result >= deleteItemBase && result < deleteItemBase + maxUserItems)
        action = Action::remove, index = result - deleteItemBase;
    else
        return {};

    // Checked by exact name against the listing now, so a preset deleted or renamed while the menu
    // was open yields no action.
    if (index >= shownUserNames.size() || ! getUserPresetNames().contains (shownUserNames[index]))
        return {};

    return { action, shownUserNames[index] };
}

//==============================================================================
PresetLibrary::Kind PresetLibrary::findByName (const juce::String& name) const
{
    // Exact, case-sensitive lookups; the factory list is searched first.
    if (getFactoryPresetNames().contains (name))
        return Kind::factory;

    if (getUserPresetNames().contains (name))
        return Kind::user;

    return Kind::none;
}

juce::String PresetLibrary::findSimilarName (const juce::String& name) const
{
    auto names = getFactoryPresetNames();
    names.addArray (getUserPresetNames());

    // Only the given name is trimmed; the first case-insensitive match in factory-then-user order
    // is returned, an exact match included.
    for (const auto& candidate : names)
        if (candidate.equalsIgnoreCase (name.trim()))
            return candidate;

    return {};
}
