/*
 * Applies the command line's settings to a processor in a fixed order: the state file, then the
 * preset, then each --set value, so each later step overrides the earlier ones. A failure in any
 * step returns at once and the later steps are not applied. Set values outside a parameter's range
 * are clamped, with a warning when a list is given, and formatNumber writes the short numbers
 * those warnings show.
 */
#include "RenderSettings.h"

#include "dsp/ExactlyEqual.h"
#include "presets/PresetLibrary.h"
#include "presets/SafeXmlReader.h"

namespace
{
// 16 MiB, far above any real state block and well inside int.
constexpr size_t maxStateFileBytes = 16 * 1024 * 1024;
} // namespace

RenderSettings::RenderSettings (const RenderOptions& options)
    : stateFile (options.stateFile), preset (options.preset), settings (options.settings)
{
}

// Trims trailing zeros and then a bare point: 2.50 gives "2.5", 3.00 gives "3", and -0.001 with 2
// decimals gives "-0.00", then "-0", then "0". Text without a point, such as "100", keeps its
// zeros.
juce::String RenderSettings::formatNumber (double value, int maxDecimals)
{
    auto text = juce::String (value, maxDecimals);

    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text == "-0" ? juce::String ("0") : text;
}

juce::Result RenderSettings::applyTo (QuenfieldAudioProcessor& processor, juce::StringArray* warnings) const
{
    if (stateFile != juce::File())
        if (const auto result = applyState (processor); result.failed())
            return result;

    if (preset.isNotEmpty())
        if (const auto result = applyPreset (processor); result.failed())
            return result;

    for (const auto& setting : settings)
    {
        // The ID was checked against Parameters when parsed; this checks it again against the
        // processor's own tree.
        auto* parameter = processor.apvts.getParameter (setting.parameterID);

        if (parameter == nullptr)
            return juce::Result::fail ("unknown parameter ID \"" + setting.parameterID + "\"");

        const auto& range = parameter->getNormalisableRange();
        // Clamped in the parameter's own units, not its normalised 0 to 1: on a 0 to 100 range,
        // 150 becomes 100 and the warning reads "...=150 is outside its range 0 to 100: clamped to
        // 100".
        const double value = juce::jlimit ((double) range.start, (double) range.end, setting.value);

        // With no warnings list the value is still clamped, only silently.
        if (! exactlyEqual (value, setting.value) && warnings != nullptr)
            warnings->add (setting.parameterID + "=" + formatNumber (setting.value) + " is outside its range "
                           + formatNumber (range.start, 2) + " to " + formatNumber (range.end, 2)
                           + ": clamped to " + formatNumber (value, 2));

        processor.setParameterValue (setting.parameterID, (float) value);
    }

    return juce::Result::ok();
}

juce::Result RenderSettings::applyState (QuenfieldAudioProcessor& processor) const
{
    if (! stateFile.existsAsFile())
        return juce::Result::fail ("cannot read the state file " + stateFile.getFullPathName());

    // A real state block is a few kilobytes; this also keeps the size within the int it is passed as.
    if (stateFile.getSize() > (juce::int64) maxStateFileBytes)
        return juce::Result::fail (stateFile.getFullPathName() + " is not a Quenfield state block");

    juce::MemoryBlock block;

    if (! stateFile.loadFileAsData (block))
        return juce::Result::fail ("cannot read the state file " + stateFile.getFullPathName());

    // The processor ignores a block it cannot use, as it must inside a host; here that would
    // silently render with the defaults instead. The file may be anything: it is read as
    // carefully as the processor reads a host's block.
    const auto xml = SafeXmlReader::parseBinaryWrapper (block.getData(), (int) block.getSize());

    // The root tag must match the processor's state type, so another plug-in's block is refused.
    if (xml == nullptr || ! xml->hasTagName (processor.apvts.state.getType().toString()))
        return juce::Result::fail (stateFile.getFullPathName() + " is not a Quenfield state block");

    // The unchanged block is handed over, and the processor reads it itself.
    processor.setStateInformation (block.getData(), (int) block.getSize());
    return juce::Result::ok();
}

juce::Result RenderSettings::applyPreset (QuenfieldAudioProcessor& processor) const
{
    PresetLibrary presets (processor.presets);

    // Which list the name is found in decides whether a factory or a user preset is loaded.
    switch (presets.findByName (preset))
    {
        case PresetLibrary::Kind::factory:
            presets.loadFactoryPreset (preset);
            return juce::Result::ok();

        case PresetLibrary::Kind::user:
            if (! presets.loadUserPreset (preset))
                return juce::Result::fail ("cannot read the user preset \"" + preset + "\" from "
                                           + processor.presets.getStore().getPresetFile (preset).getFullPathName());
            return juce::Result::ok();

        case PresetLibrary::Kind::none:
            break;
    }

    // No preset matched: the message adds a suggestion when there is one and lists every factory
    // and user preset.
    juce::String message = "unknown preset \"" + preset + "\"";

    if (const auto similar = presets.findSimilarName (preset); similar.isNotEmpty())
        message << " (did you mean \"" << similar << "\"?)";

    const auto user = presets.getUserPresetNames();
    message << "\n  factory presets: " << presets.getFactoryPresetNames().joinIntoString (", ")
            << "\n  user presets: " << (user.isEmpty() ? juce::String ("none") : user.joinIntoString (", "));

    return juce::Result::fail (message);
}
