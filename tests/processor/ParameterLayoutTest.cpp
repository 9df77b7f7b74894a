/*
 * Checks the parameter list the processor shows a host against a fixed table, entry by entry in
 * index order: ID, name, kind, range, step, skew and default for each of the 25 parameters.
 * Further tests check where the skewed ranges put half travel, and how the processor's own readers
 * treat switches and unknown IDs. Each test builds a fresh processor, so every value is read at
 * its default unless the test sets it.
 */
#include <gtest/gtest.h>

#include "ProcessorTestHelpers.h"

namespace
{
// One expected parameter. start, end and defaultValue are in the parameter's own units, and skew
// is only compared for rows that are not switches.
struct Row
{
    const char* id;
    const char* name;
    bool isSwitch;
    float start, end, skew, defaultValue;
};

// What the host must see, in the order it must see it.
constexpr Row expected[] = {
    { "inputGain", "Input Gain", false, -48, 48, 1, 0 },
    { "outputGain", "Output Gain", false, -48, 48, 1, 0 },
    { "toneBypass", "Tone Bypass", true, 0, 1, 1, 0 },
    { "hpfFreq", "HPF", false, 20, 500, 0.35f, 80 },
    { "lpfFreq", "LPF", false, 4000, 20000, 0.35f, 20000 },
    { "lowGain", "Low", false, -18, 18, 1, 0 },
    { "midGain", "Mid", false, -18, 18, 1, 0 },
    { "highGain", "High", false, -18, 18, 1, 0 },
    { "airGain", "Air", false, -18, 18, 1, 0 },
    { "compBypass", "Compression Bypass", true, 0, 1, 1, 0 },
    { "compThresh", "Comp Threshold", false, -60, 0, 1, -18 },
    { "compRatio", "Comp Ratio", false, 1, 20, 1, 3 },
    { "compAttack", "Comp Attack", false, 0.1f, 100, 0.35f, 10 },
    { "compRelease", "Comp Release", false, 5, 500, 0.35f, 80 },
    { "compMakeup", "Comp Makeup", false, 0, 24, 1, 0 },
    { "characterBypass", "Character Bypass", true, 0, 1, 1, 0 },
    { "deEssFreq", "De-Esser Freq", false, 3000, 10000, 0.35f, 6000 },
    { "deEssAmount", "De-Esser Amount", false, 0, 100, 1, 20 },
    { "satDrive", "Saturation Drive", false, 0, 24, 1, 0 },
    { "satMix", "Saturation Mix", false, 0, 100, 1, 0 },
    { "spaceBypass", "Space Bypass", true, 0, 1, 1, 0 },
    { "width", "Width", false, 0, 200, 1, 100 },
    { "reverbSize", "Reverb Size", false, 0, 100, 1, 18 },
    { "reverbDamping", "Reverb Damping", false, 0, 100, 1, 35 },
    { "reverbMix", "Reverb Mix", false, 0, 100, 1, 0 },
};
} // namespace

TEST (ParameterLayout, HostSeesTwentyFiveParametersInOrderWithTheirRangesAndDefaults)
{
    QuenfieldAudioProcessor p;
    const auto& params = p.getParameters();
    // ASSERT rather than EXPECT: the loop below indexes both params and expected up to 24, so a
    // shorter list must stop the test here.
    ASSERT_EQ (params.size(), 25);

    for (int i = 0; i < 25; ++i)
    {
        const auto& row = expected[i];
        SCOPED_TRACE (row.id);

        // A null cast means the entry is not a ranged parameter, and the assertion ends the test
        // before ranged is dereferenced.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), row.id);
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getLabel(), "");
        // Switch rows must be AudioParameterBool and every other row must not be, so the kind is
        // checked both ways.
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr, row.isSwitch);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);

        // Switches skip the step and skew checks; for them only the 0 to 1 range is pinned.
        if (! row.isSwitch)
        {
            EXPECT_FLOAT_EQ (range.interval, 0.01f);
            EXPECT_FLOAT_EQ (range.skew, row.skew);
        }

        // The default is held normalised, so it is converted to units before comparing;
        // getParameterValue must report the same number in units.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (p.getParameterValue (row.id), row.defaultValue);
    }
}

TEST (ParameterLayout, SkewedRangesPutMidTravelWhereUsersExpectIt)
{
    QuenfieldAudioProcessor p;
    // Half travel on a skew of 0.35 lands well below the linear midpoint: for hpfFreq, 20 + 480 ×
    // 0.5^(1/0.35) ≈ 20 + 480 × 0.138 ≈ 86.25 Hz rather than 260 Hz.
    const std::pair<const char*, float> midTravel[] = {
        { "hpfFreq", 86.25f }, { "lpfFreq", 6208.18f }, { "compAttack", 13.89f },
        { "compRelease", 73.32f }, { "deEssFreq", 3966.08f },
    };

    // The tolerance of 0.01 matches the 0.01 step that the layout test requires of these ranges.
    for (const auto& [id, value] : midTravel)
        EXPECT_NEAR (p.apvts.getParameter (id)->convertFrom0to1 (0.5f), value, 0.01f) << id;
}

TEST (ParameterLayout, ReadingRuleForSwitchesAndUnknownIDs)
{
    QuenfieldAudioProcessor p;

    // A switch is on from half travel up.
    p.apvts.getParameter ("toneBypass")->setValueNotifyingHost (0.5f);
    EXPECT_TRUE (p.isParameterOn ("toneBypass"));
    // 0.4999 sits just under the threshold, so together with 0.5 the boundary is pinned from both
    // sides.
    p.apvts.getParameter ("toneBypass")->setValueNotifyingHost (0.4999f);
    EXPECT_FALSE (p.isParameterOn ("toneBypass"));

    // A misspelt ID reads as 0: a switch as off, a gain as 0 dB.
    EXPECT_EQ (p.getParameterValue ("tonebypass"), 0.0f);
    // The ID differs only in case, so lookup is case-sensitive and the miss falls back to 0.
    EXPECT_FALSE (p.isParameterOn ("tonebypass"));
    EXPECT_EQ (p.getParameterValue (""), 0.0f);

    // A parameter that is not a switch also reads as on once its value is above the threshold.
    testhelpers::setParam (p, "width", 150.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("width"), 150.0f);
    EXPECT_TRUE (p.isParameterOn ("width"));
}
