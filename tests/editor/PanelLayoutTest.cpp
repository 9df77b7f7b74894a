// The panel's layout at the size a 1040-pixel-high display gives it, and the knobs' wiring.
#include <gtest/gtest.h>

#include "QuenfieldGUITestAccess.h"
#include "processor/Parameters.h"
#include "processor/QuenfieldAudioProcessor.h"

using Access = QuenfieldGUITestAccess;
using R = juce::Rectangle<int>;

namespace
{
struct Panel : testing::Test
{
    QuenfieldAudioProcessor processor;
    QuenfieldGUI panel { processor };

    void SetUp() override { panel.setSize (1456, 658); }
};
} // namespace

TEST_F (Panel, SectionBoxesAndMetersFollowThePanelSize)
{
    const std::pair<const char*, R> boxes[] = {
        { "Input", { 36, 20, 182, 303 } },        { "Tone", { 236, 20, 383, 303 } },
        { "Compression", { 636, 20, 620, 303 } }, { "Character", { 36, 332, 582, 303 } },
        { "Space", { 636, 332, 421, 303 } },      { "Output", { 1075, 332, 182, 303 } },
        { "Levels", { 1274, 20, 146, 615 } },
    };

    for (const auto& [name, bounds] : boxes)
        EXPECT_EQ (Access::section (panel, name), bounds) << name;

    EXPECT_EQ (Access::inputMeter (panel).getBounds(), R (1291, 66, 111, 268));
    EXPECT_EQ (Access::outputMeter (panel).getBounds(), R (1291, 354, 111, 268));
}

TEST_F (Panel, CaptionKnobAndReadOutBoundsAndFonts)
{
    using Parameters::id;
    const auto* inputGain = id (Parameters::inputGain);
    const auto* hpfFreq = id (Parameters::hpfFreq);

    EXPECT_EQ (Access::caption (panel, inputGain).getBounds(), R (42, 99, 169, 21));
    EXPECT_EQ (Access::knob (panel, inputGain).getBounds(), R (42, 110, 169, 139));
    EXPECT_EQ (Access::valueLabel (panel, inputGain).getBounds(), R (59, 240, 135, 25));

    EXPECT_EQ (Access::caption (panel, hpfFreq).getBounds(), R (332, 67, 82, 19));
    EXPECT_EQ (Access::knob (panel, hpfFreq).getBounds(), R (332, 86, 82, 76));
    EXPECT_EQ (Access::valueLabel (panel, hpfFreq).getBounds(), R (322, 150, 102, 29));

    for (auto index : QuenfieldGUI::knobOrder)
    {
        const auto* k = id (index);
        EXPECT_NEAR (Access::caption (panel, k).getFont().getHeight(), 16.976f, 1e-3f) << k;
        EXPECT_NEAR (Access::valueLabel (panel, k).getFont().getHeight(), 14.476f, 1e-3f) << k;
        EXPECT_TRUE (panel.getLocalBounds().contains (Access::knob (panel, k).getBounds())) << k;
    }
}

TEST_F (Panel, EachPanelDrawsItsKnobsWithItsOwnSizes)
{
    // A second editor of another size must not change the stroke widths of the first.
    QuenfieldAudioProcessor otherProcessor;
    QuenfieldGUI other (otherProcessor);
    other.setSize (800, 362);

    EXPECT_FLOAT_EQ (panel.getMetrics().arcThickness, 0.0045f * 658.0f);
    EXPECT_FLOAT_EQ (panel.getMetrics().knobLabelFontHeight, 0.021f * 658.0f);
    EXPECT_FLOAT_EQ (other.getMetrics().arcThickness, 0.0045f * 362.0f);
}

TEST_F (Panel, EveryKnobMovesItsOwnParameterAndNoOther)
{
    // The four section bypass switches have no control on the panel.
    EXPECT_EQ (QuenfieldGUI::knobOrder.size() + 4, Parameters::table.size());

    for (auto index : QuenfieldGUI::knobOrder)
    {
        const auto* k = Parameters::id (index);
        SCOPED_TRACE (k);
        std::array<float, Parameters::count> before {};
        for (const auto& p : Parameters::table)
            before[(size_t) p.index] = processor.getParameterValue (p.id);

        auto& knob = Access::knob (panel, k);
        knob.setValue (knob.getMaximum(), juce::sendNotificationSync);

        for (const auto& p : Parameters::table)
        {
            const float expected = p.index == index ? (float) knob.getMaximum() : before[(size_t) p.index];
            EXPECT_FLOAT_EQ (processor.getParameterValue (p.id), expected) << p.id;
        }
    }
}
