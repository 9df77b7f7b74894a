#pragma once

#include "presets/FactoryPresets.h"
#include "processor/Parameters.h"

// A factory preset as the chain's settings, the rest at their defaults: for driving the headless
// chain as the preset menu would set it up. An unknown name gives the defaults.
inline ChainSettings presetSettings (const char* name)
{
    auto settings = Parameters::defaultSettings();

    if (const auto* preset = FactoryPresets::find (name))
        for (size_t i = 0; i < preset->values.size(); ++i)
            if (const auto* row = Parameters::find (FactoryPresets::parameterIDs[i]))
            {
                if (row->isSwitch)
                    settings.*row->flag = preset->values[i] >= 0.5f;
                else
                    settings.*row->value = preset->values[i];
            }

    return settings;
}
