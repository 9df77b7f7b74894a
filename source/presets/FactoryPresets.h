#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The built-in presets. Each value is keyed by its parameter's ID, so that reordering or extending
// the parameter table can never shift a value onto another parameter. The IDs are also the
// parameters that any preset sets: the levels at both ends of the chain are not among them, so
// applying a preset, factory or user, leaves them where the user put them.
namespace FactoryPresets
{
constexpr int numParameters = 23;

// The parameters every preset sets, in the order a factory preset writes them: the section
// switches first, then the controls in the signal's order.
extern const std::array<const char*, numParameters> parameterIDs;

struct Preset
{
    const char* name;
    std::array<float, numParameters> values;   // in each parameter's own units, by parameterIDs

    // The value this preset gives a parameter; nullptr for a parameter it leaves alone.
    const float* valueOf (const juce::String& parameterID) const noexcept;
};

// In the order the menus show them.
extern const std::array<Preset, 11> presets;

// Whether presets set this parameter (every factory preset gives it a value).
bool isPresetParameter (const juce::String& parameterID) noexcept;

juce::StringArray names();
// The preset of exactly this name (case-sensitive); nullptr if there is none.
const Preset* find (const juce::String& name) noexcept;
} // namespace FactoryPresets
