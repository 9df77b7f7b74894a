/*
 * Keeps user presets as XML files in a per-version folder under the user's application data
 * directory, their names cut down to a fixed character set. Save, load, rename and delete first
 * map a name to its stored spelling with getStoredName, so a name that differs only in case
 * addresses the existing file, then build the path with getPresetFile. The constructor creates the
 * folders and sets up a properties file beside them.
 */
#include "PresetManager.h"

#include "SafeXmlReader.h"

#include <algorithm>

namespace
{
// The only characters a file name keeps: ASCII letters, digits, space, underscore and hyphen.
const juce::String allowedCharacters { "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-" };

bool isMissing (const juce::File& f)
{
    // An empty path counts as missing, as does one with nothing on disk.
    return f.getFullPathName().isEmpty() || ! f.exists();
}
} // namespace

PresetManager::PresetManager (const juce::String& company, const juce::String& product)
    : companyName (company), productName (product)
{
    createFolders();

    // The settings file sits beside the presets folder. It is opened but nothing is ever written
    // to it, so it never appears on disk.
    juce::PropertiesFile::Options options;
    options.applicationName = productInfo.productName;
    options.filenameSuffix = ".settings";
    options.folderName = productInfo.companyFolderName + "/" + productInfo.productName + "/version_" + productInfo.version;
    options.osxLibrarySubFolder = {};
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

    appProperties.setStorageParameters (options);
    appProperties.getUserSettings();
}

juce::File PresetManager::getRootFolder() const
{
    // Each version gets its own folder, so presets of one version are not listed by another.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (productInfo.companyFolderName)
        .getChildFile (productInfo.productName)
        .getChildFile ("version_" + productInfo.version);
}

juce::File PresetManager::getPresetsFolder() const
{
    return getRootFolder().getChildFile ("Presets");
}

juce::File PresetManager::getPresetFile (const juce::String& presetName) const
{
    return getPresetsFolder().getChildFile (sanitisePresetName (presetName) + ".xml");
}

juce::String PresetManager::sanitisePresetName (const juce::String& presetName)
{
    const auto kept = presetName.trim().retainCharacters (allowedCharacters);
    // Example: "  Vox!  " becomes "Vox"; a name with no allowed characters, like "!!!", becomes
    // "Preset".
    return kept.isEmpty() ? juce::String ("Preset") : kept;
}

juce::String PresetManager::getStoredName (const juce::String& presetName) const
{
    const auto sanitised = sanitisePresetName (presetName);
    const auto listed = getUserPresetNames();

    // An exact match wins; otherwise the first listed name equal ignoring case, e.g. "vox" gives
    // "Vox"; otherwise the sanitised name, for a new file.
    if (listed.contains (sanitised))
        return sanitised;

    for (const auto& name : listed)
        if (name.equalsIgnoreCase (sanitised))
            return name;

    return sanitised;
}

void PresetManager::createFolders() const
{
    // The root is created first, so the presets folder's parent exists when it is made.
    for (const auto& folder : { getRootFolder(), getPresetsFolder() })
        if (isMissing (folder))
            folder.createDirectory();
}

juce::StringArray PresetManager::getUserPresetNames() const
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
        // Names equal ignoring case fall back to the case-sensitive compare, e.g. "Vox" sorts
        // before "vox".
        const auto c = a.compareIgnoreCase (b);
        return c != 0 ? c < 0 : a.compare (b) < 0;
    });

    return names;
}

bool PresetManager::savePreset (const juce::String& presetName, const juce::ValueTree& state) const
{
    const auto folder = getPresetsFolder();

    if (isMissing (folder))
        folder.createDirectory();

    const auto file = getPresetFile (getStoredName (presetName));
    // createXml gives null for an invalid tree, and then nothing is written.
    const auto xml = state.createXml();

    if (xml == nullptr)
        return false;

    // Written to a temporary file beside the target, which then replaces it: a failed write leaves
    // an existing preset of that name as it was.
    return xml->writeTo (file);
}

bool PresetManager::loadPreset (const juce::String& presetName, juce::ValueTree& state) const
{
    const auto file = getPresetFile (getStoredName (presetName));

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    const auto xml = SafeXmlReader::parseFile (file);

    if (xml == nullptr)
        return false;

    // state is replaced even when the XML yields an invalid tree, in which case false is returned.
    state = juce::ValueTree::fromXml (*xml);
    return state.isValid();
}

bool PresetManager::renamePreset (const juce::String& oldName, const juce::String& newName) const
{
    const auto source = getPresetFile (getStoredName (oldName));
    // A new name differing from an existing preset only in case resolves to that preset's file,
    // which exists, so the check below refuses it.
    const auto target = getPresetFile (getStoredName (newName));

    if (source.getFullPathName().isEmpty() || ! source.existsAsFile())
        return false;

    // A blank new name would sanitise to "Preset", so it is refused before any move.
    if (newName.trim().isEmpty())
        return false;

    // Never replaces another preset, nor gives one a name that differs only in case.
    if (target.existsAsFile())
        return false;

    return source.moveFileTo (target);
}

bool PresetManager::deletePreset (const juce::String& presetName) const
{
    const auto file = getPresetFile (getStoredName (presetName));

    // False when no file of that name exists; otherwise the result of deleting it.
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
        return file.deleteFile();

    return false;
}
