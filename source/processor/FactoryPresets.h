#pragma once

#include <array>

namespace FactoryPresets
{
constexpr int numPresets = 11;
constexpr int numValues = 23;

// The parameters every factory preset writes, in the order it writes them. Input and output gain
// are not among them: applying a preset keeps the levels at both ends of the chain.
extern const std::array<const char*, numValues> parameterOrder;

struct Preset
{
    const char* name;
    std::array<float, numValues> values; // in each parameter's own units, in parameterOrder
};

// In the order the menus show them.
extern const std::array<Preset, numPresets> presets;
} // namespace FactoryPresets
