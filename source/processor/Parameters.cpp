/*
 * Looks up parameter rows by ID, names the panel sections, and builds the all-defaults chain
 * settings from the shared table.
 */
#include "Parameters.h"

namespace Parameters
{
const Info* find (const juce::String& parameterID) noexcept
{
    // A linear scan in table order; the first row whose ID matches is returned.
    for (const auto& row : table)
        if (parameterID == row.id)
            return &row;

    return nullptr;
}

const char* sectionName (Section section) noexcept
{
    switch (section)
    {
        case Section::input:        return "Input";
        case Section::tone:         return "Tone";
        case Section::compression:  return "Compression";
        case Section::character:    return "Character";
        case Section::space:        return "Space";
        case Section::output:       return "Output";
    }

    // Reached only for a value outside the listed enumerators.
    return "";
}

ChainSettings defaultSettings()
{
    // Defaults go through the same conversion as live values, so each switch, defaulting to 0,
    // comes out off.
    return toChainSettings ([] (Index index) { return info (index).defaultValue; });
}
} // namespace Parameters
