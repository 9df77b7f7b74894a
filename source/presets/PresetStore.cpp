/*
 * Keeps user presets as XML files in one folder and reads it again on every call, so every
 * operation first turns the caller's name into a stored name with getStoredName. That step
 * sanitises the name and then prefers a listed file whose name matches exactly, or one that
 * differs only in case. Listing scans the folder and sorts without regard to case. Reading goes
 * through SafeXmlReader.
 */
#include "PresetStore.h"

#include "SafeXmlReader.h"

#include <algorithm>

namespace
{
const juce::String allowedCharacters { "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-" };

// An empty path counts as missing, so no exists() check or directory is ever made on it.
bool isMissing (const juce::File& f)
{
    return f.getFullPathName().isEmpty() || ! f.exists();
}
} // namespace

PresetStore::PresetStore()
{
    createFolders();
}

juce::File PresetStore::getRootFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (productInfo.companyFolderName)
        .getChildFile (productInfo.productName)
        .getChildFile ("version_" + productInfo.version);
}

juce::File PresetStore::getPresetsFolder() const
{
    return getRootFolder().getChildFile ("Presets");
}

juce::File PresetStore::getPresetFile (const juce::String& presetName) const
{
    return getPresetsFolder().getChildFile (sanitisePresetName (presetName) + ".xml");
}

// Trims first, then drops characters. For example, "  My/Preset.1 " becomes "MyPreset1", and
// "../.." keeps nothing and becomes "Preset".
juce::String PresetStore::sanitisePresetName (const juce::String& presetName)
{
    const auto kept = presetName.trim().retainCharacters (allowedCharacters);
    return kept.isEmpty() ? juce::String ("Preset") : kept;
}

juce::String PresetStore::getStoredName (const juce::String& presetName) const
{
    const auto sanitised = sanitisePresetName (presetName);
    // Each call lists the folder afresh, so a file added or removed by hand shows up here at once.
    const auto listed = getUserPresetNames();

    // StringArray::contains compares with case by default, so an exact match wins. For example,
    // with "Lead" and "lead" both listed, "lead" addresses its own file.
    if (listed.contains (sanitised))
        return sanitised;

    // For example, "LEAD" with only "Lead" listed resolves to "Lead".
    for (const auto& name : listed)
        if (name.equalsIgnoreCase (sanitised))
            return name;

    return sanitised;
}

void PresetStore::createFolders() const
{
    // The root comes before the presets folder, which lives inside it.
    for (const auto& folder : { getRootFolder(), getPresetsFolder() })
        if (isMissing (folder))
            folder.createDirectory();
}

juce::StringArray PresetStore::getUserPresetNames() const
{
    const auto folder = getPresetsFolder();

    if (isMissing (folder))
        return {};

    juce::StringArray names;

    // Matched without regard to case, as file names are on Windows.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (file.getFileName().matchesWildcard ("*.xml", true))
            names.add (file.getFileNameWithoutExtension());

    // Case-insensitive order; names equal but for case keep a fixed order among themselves.
    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
    {
        const auto c = a.compareIgnoreCase (b);
        // For example, "b", "a" and "A" sort as "A", "a", "b", because 'A' orders before 'a'.
        return c != 0 ? c < 0 : a.compare (b) < 0;
    });

    return names;
}

bool PresetStore::savePreset (const juce::String& presetName, const juce::ValueTree& state) const
{
    const auto folder = getPresetsFolder();

    if (isMissing (folder))
        folder.createDirectory();

    // Resolved again here, so a caller that passes an unresolved name still overwrites the listed
    // preset of that name in another case.
    const auto file = getPresetFile (getStoredName (presetName));
    const auto xml = state.createXml();

    if (xml == nullptr)
        return false;

    // Written to a temporary file beside the target, which then replaces it: a failed write leaves
    // an existing preset of that name as it was.
    return xml->writeTo (file);
}

bool PresetStore::loadPreset (const juce::String& presetName, juce::ValueTree& state) const
{
    const auto file = getPresetFile (getStoredName (presetName));

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    const auto xml = SafeXmlReader::parseFile (file);

    if (xml == nullptr)
        return false;

    state = juce::ValueTree::fromXml (*xml);
    // The reference is assigned even when the tree turns out invalid, and the result only reports
    // validity.
    return state.isValid();
}

bool PresetStore::renamePreset (const juce::String& oldName, const juce::String& newName) const
{
    const auto source = getPresetFile (getStoredName (oldName));
    // The target resolves through the listing too. Renaming to a name that differs from an
    // existing one only in case, the source's own included, finds an existing file and is refused.
    const auto target = getPresetFile (getStoredName (newName));

    if (source.getFullPathName().isEmpty() || ! source.existsAsFile())
        return false;

    if (newName.trim().isEmpty())
        return false;

    // Never replaces another preset, nor gives one a name that differs only in case.
    if (target.existsAsFile())
        return false;

    return source.moveFileTo (target);
}

bool PresetStore::deletePreset (const juce::String& presetName) const
{
    const auto file = getPresetFile (getStoredName (presetName));

    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
        return file.deleteFile();

    // Deleting a preset that is not there reports failure.
    return false;
}
