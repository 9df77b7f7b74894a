// The factory presets' table, keyed by parameter ID: a preset's value must reach the parameter it
// was written for, whatever the order of the parameter table.
#include <gtest/gtest.h>

#include "presets/FactoryPresets.h"
#include "processor/Parameters.h"

// Every parameter outside the input and output sections must appear in the preset table exactly
// once, and no other ID may.
TEST (FactoryPresets, SetEveryParameterButTheLevelsOnce)
{
    juce::StringArray expected;
    for (const auto& row : Parameters::table)
        if (row.section != Parameters::Section::input && row.section != Parameters::Section::output)
            expected.add (row.id);

    juce::StringArray ids;
    for (const auto* id : FactoryPresets::parameterIDs)
        ids.add (id);

    // Sorting both lists the same way takes the table order out of the comparison, so a duplicate
    // or missing ID still changes the lists and fails the equality.
    expected.sort (false);
    ids.sort (false);
    EXPECT_EQ (ids, expected);
    EXPECT_FALSE (FactoryPresets::isPresetParameter ("inputGain"));
    EXPECT_FALSE (FactoryPresets::isPresetParameter ("outputGain"));
}

TEST (FactoryPresets, HoldTheirValuesByName)
{
    // One value per preset, with Warm checked twice, its bypass held as 0.
    const struct { const char* preset; const char* id; float value; } cases[] = {
        { "Airy", "airGain", 5.5f },        { "Bright", "hpfFreq", 85.0f },   { "Dark", "lpfFreq", 14500.0f },
        { "Podcast", "reverbMix", 0.0f },   { "Rap", "compRatio", 6.0f },      { "Rock", "satMix", 40.0f },
        { "Warm", "compAttack", 14.0f },    { "Wide", "width", 140.0f },       { "Intimate", "compThresh", -22.0f },
        { "Clean", "deEssFreq", 6200.0f },  { "Presence", "midGain", 2.5f },   { "Warm", "spaceBypass", 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto* preset = FactoryPresets::find (c.preset);
        ASSERT_NE (preset, nullptr) << c.preset;
        // Asserting first stops the loop before the next line dereferences a null value.
        ASSERT_NE (preset->valueOf (c.id), nullptr) << c.preset << " " << c.id;
        EXPECT_FLOAT_EQ (*preset->valueOf (c.id), c.value) << c.preset << " " << c.id;
    }

    // A level is never held by a preset, and find matches the name's case exactly.
    EXPECT_EQ (FactoryPresets::find ("Warm")->valueOf ("inputGain"), nullptr);
    EXPECT_EQ (FactoryPresets::find ("warm"), nullptr);
}
