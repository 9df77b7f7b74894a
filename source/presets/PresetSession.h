#pragma once

#include "CurrentPresetRecord.h"
#include "PresetParameters.h"
#include "PresetStore.h"

// The presets of one plug-in instance: the user's preset files (the store), the built-in factory
// presets and the record of which preset is current. Applying a preset writes the parameters
// through PresetParameters, which the processor implements, so that a save, load, rename or delete
// runs one way: menu bar, session, store. Message thread only, except where marked.
class PresetSession
{
public:
    explicit PresetSession (PresetParameters&);

    //==============================================================================
    static juce::StringArray getFactoryPresetNames();
    // Sets the preset's parameters (any other name sets none) and makes the name current.
    void loadFactoryPreset (const juce::String& name);

    juce::StringArray getUserPresetNames() const;
    // A user preset sets the parameters a factory preset sets; the levels at both ends of the
    // chain keep their values, although its file holds them.
    bool loadUserPreset (const juce::String& name);
    bool saveUserPreset (const juce::String& name);
    bool renameUserPreset (const juce::String& oldName, const juce::String& newName);
    bool deleteUserPreset (const juce::String& name);

    //==============================================================================
    // The current preset, as the record keeps it: always under the name the store lists it by.
    void setCurrentPreset (const juce::String& name, bool isUser, bool isModified);
    juce::String getCurrentPresetName() const;
    bool isCurrentPresetUser() const;
    bool isCurrentPresetModified() const;
    // The name to show: CurrentPresetRecord::noPresetName when none is current, followed by " *"
    // once modified.
    juce::String getCurrentPresetDisplayName() const;

    // Installs a saved state and the record saved with it.
    void restoreState (juce::ValueTree state, const juce::String& name, bool isUser, bool isModified);

    // Any thread: the record counts every parameter change (one atomic increment).
    CurrentPresetRecord& getRecord() noexcept  { return record; }
    const PresetStore& getStore() const noexcept  { return store; }

private:
    // The end of a write: the preset is current, unmodified only if its values are all there now.
    void finishWrite (const PresetParameters::Written&, const juce::String& name, bool isUser, bool unmodified);

    PresetParameters& parameters;
    PresetStore store;
    CurrentPresetRecord record;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSession)
};
