// The panel's layout at the size a 1040-pixel-high display gives it and at the editor's smallest,
// middle and largest sizes, and the wiring of the knobs and the bypass switches.
#include <gtest/gtest.h>

#include "QuenfieldGUITestAccess.h"
#include "processor/Parameters.h"
#include "editor/QuenfieldAudioProcessorEditor.h"
#include "processor/QuenfieldAudioProcessor.h"
#include "../processor/ProcessorTestHelpers.h"
#include "../ScreenshotFile.h"

using Access = QuenfieldGUITestAccess;
using R = juce::Rectangle<int>;

namespace
{
// Each test gets a fresh processor and panel. SetUp sizes the panel to 1456 x 658, which is what a
// 1456 x 728 editor leaves below its 69-pixel menu bar.
struct Panel : testing::Test
{
    QuenfieldAudioProcessor processor;
    QuenfieldGUI panel { processor };

    void SetUp() override { panel.setSize (1456, 658); }
};
} // namespace

// The boxes form a grid with 18-pixel gaps between columns (Input ends at 36 + 182 = 218, and Tone
// starts at 236) and a 9-pixel gap between rows (the top row ends at 323, the bottom starts at
// 332). Levels spans both rows, from y 20 to 635, so its height is 615. The two level meters stack
// inside it, from 66 to 334 and from 354 to 622.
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

    // For the input gain knob, the caption (rows 99 to 120) overlaps the knob's top by 10 rows,
    // and the readout starts at 240, inside the knob's bottom edge at 249. These overlaps are part
    // of the expected layout.
    EXPECT_EQ (Access::caption (panel, inputGain).getBounds(), R (42, 99, 169, 21));
    EXPECT_EQ (Access::knob (panel, inputGain).getBounds(), R (42, 110, 169, 139));
    EXPECT_EQ (Access::valueLabel (panel, inputGain).getBounds(), R (59, 240, 135, 25));

    EXPECT_EQ (Access::caption (panel, hpfFreq).getBounds(), R (332, 67, 82, 19));
    EXPECT_EQ (Access::knob (panel, hpfFreq).getBounds(), R (332, 86, 82, 76));
    EXPECT_EQ (Access::valueLabel (panel, hpfFreq).getBounds(), R (322, 150, 102, 29));

    // Every knob in every section shares the same two font heights, and no knob reaches past the
    // panel's edges.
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
    // At 800 x 362 this is the panel of an 800 x 400 editor, below its 38-pixel bar. Metrics scale
    // with each panel's own height: 0.0045 x 658 = 2.961, while 0.0045 x 362 = 1.629. A shared
    // metric would make one of these two checks fail.
    other.setSize (800, 362);

    EXPECT_FLOAT_EQ (panel.getMetrics().arcThickness, 0.0045f * 658.0f);
    EXPECT_FLOAT_EQ (panel.getMetrics().knobLabelFontHeight, 0.021f * 658.0f);
    EXPECT_FLOAT_EQ (other.getMetrics().arcThickness, 0.0045f * 362.0f);
}

// Four more parameters than knobs means that every parameter except the four bypasses has exactly
// one knob.
TEST_F (Panel, EveryKnobMovesItsOwnParameterAndNoOther)
{
    // The four section bypass parameters have switches, not knobs.
    EXPECT_EQ (QuenfieldGUI::knobOrder.size() + 4, Parameters::table.size());

    for (auto index : QuenfieldGUI::knobOrder)
    {
        const auto* k = Parameters::id (index);
        SCOPED_TRACE (k);
        // Snapshot every parameter first, indexed by its table index, so a knob that moves some
        // other parameter as well shows up in the comparison below.
        std::array<float, Parameters::count> before {};
        for (const auto& p : Parameters::table)
            before[(size_t) p.index] = processor.getParameterValue (p.id);

        auto& knob = Access::knob (panel, k);
        knob.setValue (knob.getMaximum(), juce::sendNotificationSync);

        for (const auto& p : Parameters::table)
        {
            // Comparing against the knob's maximum requires the processor to report values in the
            // same units as the knob's range.
            const float expected = p.index == index ? (float) knob.getMaximum() : before[(size_t) p.index];
            EXPECT_FLOAT_EQ (processor.getParameterValue (p.id), expected) << p.id;
        }
    }
}

TEST_F (Panel, BypassSwitchesMoveTheirOwnParameterAndDimTheirSection)
{
    const struct { const char* id; const char* title; std::vector<const char*> sectionKnobs; } switches[] = {
        { "toneBypass", "Tone bypass", { "hpfFreq", "lowGain", "midGain", "highGain", "airGain", "lpfFreq" } },
        { "compBypass", "Compression bypass", { "compThresh", "compRatio", "compAttack", "compRelease", "compMakeup" } },
        { "characterBypass", "Character bypass", { "deEssFreq", "deEssAmount", "satDrive", "satMix" } },
        { "spaceBypass", "Space bypass", { "width", "reverbSize", "reverbDamping", "reverbMix" } },
    };

    for (const auto& [id, title, sectionKnobs] : switches)
    {
        SCOPED_TRACE (id);
        auto& bypass = Access::bypassSwitch (panel, id);
        EXPECT_EQ (bypass.getTitle(), title);

        // A click (the switch toggling with notification) sets its parameter and no other.
        std::array<float, Parameters::count> before {};
        for (const auto& p : Parameters::table)
            before[(size_t) p.index] = processor.getParameterValue (p.id);

        // A synchronous notification stands in for a click. The refresh lets the panel read the
        // new state before the alphas and meters are checked.
        bypass.setToggleState (true, juce::sendNotificationSync);
        panel.refresh();

        for (const auto& p : Parameters::table)
            EXPECT_FLOAT_EQ (processor.getParameterValue (p.id), juce::String (p.id) == id ? 1.0f : before[(size_t) p.index]) << p.id;

        // Its section's knobs fade and stay usable; the others do not fade.
        for (const auto index : QuenfieldGUI::knobOrder)
        {
            const auto* k = Parameters::id (index);
            // Ids are compared as strings, not pointers, because the literals here and the table's
            // ids need not share an address.
            const bool inSection = std::find_if (sectionKnobs.begin(), sectionKnobs.end(), [k] (const char* s) { return juce::String (s) == k; })
                                   != sectionKnobs.end();
            EXPECT_EQ (Access::knob (panel, k).getAlpha() < 1.0f, inSection) << k;
            EXPECT_EQ (Access::valueLabel (panel, k).getAlpha() < 1.0f, inSection) << k;
            EXPECT_TRUE (Access::knob (panel, k).isEnabled()) << k;
        }

        // Only two bypasses dim a meter: compression dims the compression meter, and character
        // dims the de-esser meter.
        EXPECT_EQ (Access::compressionMeter (panel).isDimmed(), juce::String (id) == "compBypass");
        EXPECT_EQ (Access::deEsserMeter (panel).isDimmed(), juce::String (id) == "characterBypass");

        // The host (automation, a preset) switching it back moves the switch and lifts the fade.
        testhelpers::setParam (processor, id, 0.0f);
        panel.refresh();
        EXPECT_FALSE (bypass.getToggleState());
        for (const auto* k : sectionKnobs)
            EXPECT_FLOAT_EQ (Access::knob (panel, k).getAlpha(), 1.0f) << k;
    }
}

// The switches in their boxes' title rows and the gain-reduction meters inside their boxes, clear
// of the knobs, from the smallest editor to the largest; each size is also left as a picture, with
// the meters showing reduction and the Tone section bypassed.
TEST (PanelSizes, SwitchesAndReductionMetersLieInTheirBoxesAtEverySize)
{
    // The first and last sizes are the editor's resize limits, 400 x 200 and 1600 x 800.
    const juce::Point<int> editorSizes[] = { { 400, 200 }, { 900, 450 }, { 1600, 800 } };

    for (const auto size : editorSizes)
    {
        SCOPED_TRACE (testing::Message() << size.x << " x " << size.y);
        QuenfieldAudioProcessor processor;
        // Set before the editor exists, so that each picture shows the Tone section already
        // bypassed.
        testhelpers::setParam (processor, "toneBypass", 1.0f);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setSize (size.x, size.y);

        // The panel is found among the editor's children by type rather than by position.
        QuenfieldGUI* panel = nullptr;
        for (auto* child : editor->getChildren())
            if (auto* p = dynamic_cast<QuenfieldGUI*> (child))
                panel = p;
        ASSERT_NE (panel, nullptr);

        // The title row is 5.2 % of the panel's height, rounded. For example, a panel 362 high
        // gets a title row of 0.052 x 362 = 18.8, rounded to 19.
        const auto titleRowBottom = [&] (const R& box) { return box.getY() + juce::roundToInt (0.052f * (float) panel->getHeight()); };
        const std::pair<const char*, const char*> switches[] = {
            { "toneBypass", "Tone" }, { "compBypass", "Compression" }, { "characterBypass", "Character" }, { "spaceBypass", "Space" },
        };

        for (const auto& [id, section] : switches)
        {
            const auto box = Access::section (*panel, section);
            const auto bounds = Access::bypassSwitch (*panel, id).getBounds();
            EXPECT_TRUE (box.contains (bounds)) << id;
            // The extra pixel allows for rounding in the switch's placement.
            EXPECT_LE (bounds.getBottom(), titleRowBottom (box) + 1) << id;
            // A minimum width of 6 keeps the switch usable even at the smallest size.
            EXPECT_GE (bounds.getWidth(), 6) << id;
        }

        const struct { GainReductionMeter& meter; const char* section; std::vector<const char*> knobs; } meters[] = {
            { Access::compressionMeter (*panel), "Compression", { "compThresh", "compRatio", "compAttack", "compRelease", "compMakeup" } },
            { Access::deEsserMeter (*panel), "Character", { "deEssFreq", "deEssAmount", "satDrive", "satMix" } },
        };

        for (const auto& m : meters)
        {
            const auto bounds = m.meter.getBounds();
            EXPECT_TRUE (Access::section (*panel, m.section).contains (bounds)) << m.section;
            // The meter must start strictly below its box's title row, so it clears the switch
            // that sits there.
            EXPECT_GT (bounds.getTopLeft().y, titleRowBottom (Access::section (*panel, m.section))) << m.section;

            for (const auto* k : m.knobs)
            {
                EXPECT_FALSE (bounds.intersects (Access::knob (*panel, k).getBounds())) << k;
                EXPECT_FALSE (bounds.intersects (Access::valueLabel (*panel, k).getBounds())) << k;
            }
        }

        processor.compressorReductionL.raise (6.5f);
        processor.compressorReductionR.raise (4.0f);
        processor.deEsserReduction.raise (3.2f);
        panel->refresh();
        // The readout shows 6.5 dB, the larger of the two compressor channels' readings.
        EXPECT_EQ (Access::compressionMeter (*panel).getReductionText(), "6.5 dB");

        // A failed write fails the test, so every size leaves a picture named after its width and
        // height.
        EXPECT_TRUE (writePng (editor->createComponentSnapshot (editor->getLocalBounds()),
                               "editor-" + juce::String (size.x) + "x" + juce::String (size.y) + "-reduction.png"));

        // The processor handed out this editor through createEditorIfNeeded. It is told the editor
        // is going before the unique_ptr deletes it, so it does not keep a pointer to a deleted
        // editor.
        processor.editorBeingDeleted (editor.get());
    }
}
