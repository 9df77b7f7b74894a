#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "ProductInfo.h"

// The user's preset files: one XML file per preset in the "Presets" folder of the per-user data
// folder. It keeps nothing in memory, so presets written by another instance, or copied in by hand,
// show up at the next listing. Message thread only.
class PresetStore
{
public:
    // Creates the data folder and its presets folder if they are missing.
    PresetStore();

    juce::File getRootFolder() const;
    juce::File getPresetsFolder() const;
    juce::File getPresetFile (const juce::String& presetName) const;

    // Letters, digits, space, underscore and hyphen survive; anything else (path separators and
    // dots included) is dropped, so a name can never address a file outside the presets folder.
    static juce::String sanitisePresetName (const juce::String& presetName);

    // The name under which the store keeps the preset that `presetName` addresses: a listed
    // preset of its sanitised name, else one whose name differs from it only in case (one file
    // where file names ignore case, and one preset to the user everywhere), else the sanitised
    // name, under which a new preset is written. Saving, loading, renaming and deleting all
    // address presets by this name.
    juce::String getStoredName (const juce::String& presetName) const;

    void createFolders() const;

    juce::StringArray getUserPresetNames() const;

    bool savePreset (const juce::String& presetName, const juce::ValueTree& state) const;
    bool loadPreset (const juce::String& presetName, juce::ValueTree& state) const;
    bool renamePreset (const juce::String& oldName, const juce::String& newName) const;
    bool deletePreset (const juce::String& presetName) const;

private:
    ProductInfo productInfo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetStore)
};
