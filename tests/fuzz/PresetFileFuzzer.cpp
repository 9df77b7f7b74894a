// Loads arbitrary bytes as a user preset file, as if a damaged or foreign file sat in the folder.
#include "FuzzProcessor.h"
#include "presets/SafeXmlReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzing::processor();
    const auto file = p.presets.getStore().getPresetFile ("Fuzz");

    if (! file.replaceWithData (data, size))
        fuzzing::fail ("could not write the preset file");

    const auto before = fuzzing::stateOf (p);
    const float inputGain = p.getParameterValue ("inputGain");
    const float outputGain = p.getParameterValue ("outputGain");

    const auto xml = SafeXmlReader::parseFile (file);
    const bool acceptable = xml != nullptr && juce::ValueTree::fromXml (*xml).isValid();

    if (p.presets.loadUserPreset ("Fuzz") != acceptable)
        fuzzing::fail ("the load result disagrees with the file");

    if (! acceptable)
    {
        if (fuzzing::stateOf (p) != before)
            fuzzing::fail ("a rejected file changed the state");

        return 0;
    }

    // Restored through the parameters' normalised form, so within float rounding of a step.
    if (std::abs (p.getParameterValue ("inputGain") - inputGain) > 1e-4f
        || std::abs (p.getParameterValue ("outputGain") - outputGain) > 1e-4f)
        fuzzing::fail ("a user preset changed the input or output gain");

    if (p.presets.getCurrentPresetName() != "Fuzz" || ! p.presets.isCurrentPresetUser() || p.presets.isCurrentPresetModified())
        fuzzing::fail ("the current-preset record is wrong after a load");

    fuzzing::checkParametersAndAudio (p);
    return 0;
}
