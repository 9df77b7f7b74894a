#include "PresetSession.h"

#include "FactoryPresets.h"

PresetSession::PresetSession (PresetParameters& p)
    : parameters (p)
{
}

//==============================================================================
juce::StringArray PresetSession::getFactoryPresetNames()
{
    return FactoryPresets::names();
}

void PresetSession::loadFactoryPreset (const juce::String& name)
{
    record.beginApplying();
    auto written = parameters.startWrite();

    if (const auto* preset = FactoryPresets::find (name))
        for (size_t i = 0; i < FactoryPresets::parameterIDs.size(); ++i)
            parameters.writeValue (written, FactoryPresets::parameterIDs[i], preset->values[i]);

    finishWrite (written, name, false, true);
}

juce::StringArray PresetSession::getUserPresetNames() const
{
    return store.getUserPresetNames();
}

bool PresetSession::loadUserPreset (const juce::String& name)
{
    juce::ValueTree tree;
    const auto storedName = store.getStoredName (name);

    if (! store.loadPreset (storedName, tree) || ! tree.isValid())
        return false;

    // Only what a preset sets is applied: the levels stay as they are throughout, and the host
    // hears of no change to them.
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (! FactoryPresets::isPresetParameter (tree.getChild (i).getProperty ("id").toString()))
            tree.removeChild (i, nullptr);

    record.beginApplying();
    auto written = parameters.startWrite();
    parameters.writeState (written, std::move (tree));
    finishWrite (written, storedName, true, true);
    return true;
}

bool PresetSession::saveUserPreset (const juce::String& name)
{
    // Counted before the copy: a change after this point, even one in the copy, leaves the saved
    // preset modified.
    const auto before = record.now();
    // The record names the preset as the store lists it, so that a rename or delete finds it.
    const auto storedName = store.getStoredName (name);

    if (! store.savePreset (storedName, parameters.copyState()))
        return false;

    record.savedAs (storedName, before);
    return true;
}

bool PresetSession::renameUserPreset (const juce::String& oldName, const juce::String& newName)
{
    const auto storedOldName = store.getStoredName (oldName);

    if (! store.renamePreset (storedOldName, newName))
        return false;

    record.renamed (storedOldName, store.getStoredName (newName));
    return true;
}

bool PresetSession::deleteUserPreset (const juce::String& name)
{
    const auto storedName = store.getStoredName (name);

    if (! store.deletePreset (storedName))
        return false;

    record.deleted (storedName);
    return true;
}

//==============================================================================
void PresetSession::setCurrentPreset (const juce::String& name, bool isUser, bool isModified)
{
    record.set (name, isUser, isModified);
}

juce::String PresetSession::getCurrentPresetName() const  { return record.read().name; }
bool PresetSession::isCurrentPresetUser() const           { return record.read().isUser; }
bool PresetSession::isCurrentPresetModified() const       { return record.read().isModified; }

juce::String PresetSession::getCurrentPresetDisplayName() const
{
    const auto state = record.read();
    return state.isModified ? state.name + " *" : state.name;
}

void PresetSession::restoreState (juce::ValueTree state, const juce::String& name, bool isUser, bool isModified)
{
    record.beginApplying();
    auto written = parameters.startWrite();
    parameters.writeState (written, std::move (state));
    finishWrite (written, name, isUser, ! isModified);
}

void PresetSession::finishWrite (const PresetParameters::Written& written, const juce::String& name, bool isUser,
                                 bool unmodified)
{
    // Another thread (host automation, a state restored by the host) may have changed parameters
    // while these were written: checked after the count the record is given.
    const auto checkedAt = record.now();
    record.endApplying (name, isUser, checkedAt, unmodified && parameters.holds (written));
}
