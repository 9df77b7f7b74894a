/*
 * Lays out and paints the main control panel: 21 knobs with captions and value read-outs, four
 * section bypass switches, input and output level meters and two gain-reduction meters, over a
 * background kept as a cached image. The constructor ties every knob and switch to the processor's
 * parameter tree through attachments, and gives each knob a title, value text and a place in the
 * focus order. knobOrder and bypassOrder map array indices to parameters, and the local Knob enum
 * must list the same order. refresh updates read-outs, dimming and meters, and resized places
 * everything in fractions of width and height, then drops the background cache.
 */
#include "QuenfieldGUI.h"

#include "processor/QuenfieldAudioProcessor.h"
#include "dsp/ExactlyEqual.h"
#include "KnobStyling.h"
#include "look/PanelFonts.h"
#include "look/PanelRounding.h"
#include "PanelDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

// Index i of knobs, captionLabels, valueLabels, shownValues and the attachments is the parameter
// listed here at i.
const std::array<Parameters::Index, QuenfieldGUI::numKnobs> QuenfieldGUI::knobOrder { {
    Parameters::inputGain,
    Parameters::hpfFreq, Parameters::lowGain, Parameters::midGain, Parameters::highGain, Parameters::airGain, Parameters::lpfFreq,
    Parameters::compThresh, Parameters::compRatio, Parameters::compAttack, Parameters::compRelease, Parameters::compMakeup,
    Parameters::deEssFreq, Parameters::deEssAmount, Parameters::satDrive, Parameters::satMix,
    Parameters::width, Parameters::reverbSize, Parameters::reverbDamping, Parameters::reverbMix,
    Parameters::outputGain,
} };

// Order of bypassSwitches and switchAttachments; resized places the switches through its
// withSwitch list, which follows this order.
const std::array<Parameters::Index, QuenfieldGUI::numSwitches> QuenfieldGUI::bypassOrder { {
    Parameters::toneBypass, Parameters::compBypass, Parameters::characterBypass, Parameters::spaceBypass,
} };

namespace
{
// Must match knobOrder entry for entry, because resized indexes knobs, captions and read-outs by
// these names.
enum Knob
{
    inputKnob, hpfKnob, lowKnob, midKnob, highKnob, airKnob, lpfKnob,
    thresholdKnob, ratioKnob, attackKnob, releaseKnob, makeupKnob,
    deEssFreqKnob, deEssAmountKnob, driveKnob, satMixKnob,
    widthKnob, sizeKnob, dampKnob, reverbMixKnob,
    outputKnob
};

// Indexes into sections, which the constructor fills in this order.
enum Section { inputSection, toneSection, compressionSection, characterSection, spaceSection, outputSection, levelsSection };

using PanelRounding::roundi;
using PanelDrawing::drawCached;
using PanelDrawing::shrunk;

// Rounds position and size separately, so the right edge can differ by a pixel from a rounded x +
// w.
juce::Rectangle<int> roundedRect (float x, float y, float w, float h)
{
    return { roundi (x), roundi (y), roundi (w), roundi (h) };
}

void setUpKnob (juce::Component& panel, juce::Slider& knob, juce::Label& caption, const juce::String& text)
{
    styleKnob (knob);
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, juce::Colour (0xff97a7ba));
    // The caption overlaps the top of the knob's bounds; drags there belong to the knob.
    caption.setInterceptsMouseClicks (false, false);
    panel.addAndMakeVisible (knob);
    panel.addAndMakeVisible (caption);
}

// Content area of a section box. It keeps 3.5% side insets and starts 4.5% down plus a header of
// 17% of the height, with 9% of the height taken in all. For a box 200 high: h1 is 182, the header
// is 34, and the content is 148 high, starting 43 below the top.
juce::Rectangle<float> getSectionContentArea (juce::Rectangle<int> box)
{
    const auto r = box.toFloat();
    const float x = r.getX() + 0.035f * r.getWidth();
    const float w = std::max (0.0f, r.getWidth() - 0.07f * r.getWidth());
    const float h1 = std::max (0.0f, r.getHeight() - 0.09f * r.getHeight());
    const float header = std::min (h1, 0.17f * r.getHeight());
    return { x, r.getY() + 0.045f * r.getHeight() + header, w, h1 - header };
}

juce::Rectangle<float> knobArea (juce::Rectangle<int> box)
{
    auto area = getSectionContentArea (box);
    // Drops a further 6% from the top of the content.
    area.removeFromTop (std::min (area.getHeight(), 0.06f * area.getHeight()));
    return area;
}

// Splits a cell vertically. The caption takes the top 10%, and the dial runs from 5.5% to 71.5%,
// under the caption's lower part. The read-out runs from 67% to 79%, centred and 80% as wide as
// the cell.
void layoutKnob (juce::Rectangle<float> a, juce::Slider& knob, juce::Label& caption, juce::Label& value)
{
    const float ax = a.getX(), ay = a.getY(), aw = a.getWidth(), ah = a.getHeight();
    caption.setBounds (roundedRect (ax, ay, aw, 0.1f * ah));
    knob.setBounds (roundedRect (ax, ay + 0.055f * ah, aw, 0.66f * ah));

    // Width taken from the rounded cell width: a cell 101.4 wide gives a read-out 80.8 wide.
    const auto vw = (float) ((double) roundi (aw) * 0.8);
    value.setBounds (roundedRect (ax + 0.5f * aw - 0.5f * vw, ay + 0.67f * ah, vw, 0.12f * ah));
}

template <size_t N>
void layoutKnobRow (juce::Rectangle<float> a, std::array<juce::Slider*, N> knobs, std::array<juce::Label*, N> captions,
                    std::array<juce::Label*, N> values, float gapFraction)
{
    // Cells share what is left after N - 1 gaps. row passes a gap of 0, so each cell is then a 1/N
    // slice.
    const float gap = a.getWidth() * gapFraction;
    const float cellWidth = (a.getWidth() - (float) (N - 1) * gap) / (float) N;

    for (size_t i = 0; i < N; ++i)
        layoutKnob ({ a.getX() + (float) i * (cellWidth + gap), a.getY(), cellWidth, a.getHeight() },
                    *knobs[i], *captions[i], *values[i]);
}

// Tone-section layout. The caption starts 10% of the cell above it, and the dial fills 80% of the
// cell. The read-out is 125% of the cell's width, centred, so it overhangs both sides and reaches
// 8% below the cell.
void layoutToneKnob (juce::Rectangle<float> a, juce::Slider& knob, juce::Label& caption, juce::Label& value)
{
    const float ax = a.getX(), ay = a.getY(), aw = a.getWidth(), ah = a.getHeight();
    caption.setBounds (roundi (ax), roundi ((double) ay - 0.1 * (double) ah), roundi (aw), roundi (0.2f * ah));
    knob.setBounds (roundedRect (ax, ay + 0.1f * ah, aw, 0.8f * ah));
    value.setBounds (roundedRect (ax + 0.5f * aw - 0.5f * 1.25f * aw, ay + 0.78f * ah, 1.25f * aw, 0.3f * ah));
}

// Paints one section box: an opaque fill, a translucent second fill, a sheen fading out over its
// top half, and an outline at least 1 pixel wide. The name is drawn in bold at the left of a title
// strip 5.2% of the panel height high, inset by 1.3% of the panel width.
void paintSection (juce::Graphics& g, const QuenfieldGUI::PanelSection& section, float W, float H)
{
    const auto r = section.bounds.toFloat();
    // Corner radius is 2.2% of the panel's smaller side, so every box rounds alike.
    const float c = 0.022f * std::min (W, H);

    g.setColour (juce::Colour (0xff101112));
    g.fillRoundedRectangle (r, c);
    g.setColour (juce::Colour (0x1c141516));
    g.fillRoundedRectangle (r, c);

    const auto sheen = shrunk (r, 0.005f * r.getWidth(), 0.005f * r.getHeight());
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x0affffff), sheen.getX(), sheen.getY(),
                                             juce::Colour (0x00ffffff), sheen.getX(), sheen.getY() + 0.5f * sheen.getHeight(), false));
    g.fillRoundedRectangle (sheen, 0.85f * c);

    g.setColour (juce::Colour (0xff242627));
    g.drawRoundedRectangle (r, c, std::max (1.0f, 0.0014f * H));

    const auto& b = section.bounds;
    // Same inset and strip height as resized uses for the bypass switches, which therefore sit at
    // the right end of this strip.
    const int inset = roundi (0.013f * W);
    const juce::Rectangle<int> titleArea (b.getX() + inset, b.getY(), std::max (0, b.getWidth() - 2 * inset),
                                          std::max (0, std::min (b.getHeight(), roundi (0.052f * H))));
    g.setColour (juce::Colour (0xdcdfe5ee));
    g.setFont (PanelFonts::bold ((float) roundi (0.024f * H)));
    g.drawText (section.name, titleArea, juce::Justification::centredLeft, true);
}

// Strokes a rounded outline with a gap, centred in its top edge, as wide as the title plus 0.72 of
// the font height on each side. The title is written across the line inside that gap.
void paintGroupOutline (juce::Graphics& g, const juce::String& title, juce::Rectangle<float> area,
                        float fontHeight, float corner, float thickness)
{
    // shrunk caps each inset at half the size, so a tiny area collapses instead of inverting.
    const auto r = shrunk (area, 2.0f, 2.0f);
    const float left = r.getX(), top = r.getY(), right = r.getRight(), bottom = r.getBottom();
    const float k = corner;

    const auto font = PanelFonts::bold (fontHeight);
    const float gapWidth = PanelFonts::stringWidth (font, title) + 2.0f * 0.72f * fontHeight;
    const float gapX = left + 0.5f * r.getWidth() - 0.5f * gapWidth;

    juce::Path p;
    // k is the corner size; each corner is a quadratic curve whose control point is the box's own
    // corner. The top edge is split into two pieces so the title gap stays open.
    p.startNewSubPath (left + k, top);            p.lineTo (gapX, top);
    p.startNewSubPath (gapX + gapWidth, top);     p.lineTo (right - k, top);
    p.startNewSubPath (left + k, top);            p.quadraticTo (left, top, left, top + k);
    p.startNewSubPath (left, top + k);            p.lineTo (left, bottom - k);
    p.startNewSubPath (left, bottom - k);         p.quadraticTo (left, bottom, left + k, bottom);
    p.startNewSubPath (left + k, bottom);         p.lineTo (right - k, bottom);
    p.startNewSubPath (right - k, bottom);        p.quadraticTo (right, bottom, right, bottom - k);
    p.startNewSubPath (right, top + k);           p.lineTo (right, bottom - k);
    p.startNewSubPath (right, top + k);           p.quadraticTo (right, top, right - k, top);

    g.setColour (juce::Colour (0x3c8c96a0));
    g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (juce::Colour (0x9bbac2ca));
    g.setFont (font);
    // Title box runs from 0.78 of the font height above the line to 0.44 below it, aligned with
    // the gap.
    g.drawText (title, juce::Rectangle<float> (gapX, top - 0.78f * fontHeight, gapWidth, 1.22f * fontHeight),
                juce::Justification::centred, false);
}
} // namespace

//==============================================================================
QuenfieldGUI::QuenfieldGUI (QuenfieldAudioProcessor& p)
    : processor (p),
      inputMeter ([this] { return processor.inputLevelL.load(); }, [this] { return processor.inputLevelR.load(); }, "Input", 12.0f),
      outputMeter ([this] { return processor.outputLevelL.load(); }, [this] { return processor.outputLevelR.load(); }, "Output", 12.0f),
      // The compressor's channels each have a detector of their own: one bar each.
      compressionMeter (Parameters::sectionName (Parameters::Section::compression),
                        { [this] { return processor.compressorReductionL.take(); }, [this] { return processor.compressorReductionR.take(); } }),
      deEsserMeter ("De-esser", { [this] { return processor.deEsserReduction.take(); } }),
      bypassSwitches { { BypassSwitch (Parameters::sectionName (Parameters::Section::tone)),
                         BypassSwitch (Parameters::sectionName (Parameters::Section::compression)),
                         BypassSwitch (Parameters::sectionName (Parameters::Section::character)),
                         BypassSwitch (Parameters::sectionName (Parameters::Section::space)) } },
      sections { { { Parameters::sectionName (Parameters::Section::input), {} },
                   { Parameters::sectionName (Parameters::Section::tone), {} },
                   { Parameters::sectionName (Parameters::Section::compression), {} },
                   { Parameters::sectionName (Parameters::Section::character), {} },
                   { Parameters::sectionName (Parameters::Section::space), {} },
                   { Parameters::sectionName (Parameters::Section::output), {} },
                   { "Levels", {} } } }
{
    // NaN stands for no value shown yet, here and while a read-out is being edited in
    // refreshValueLabels.
    shownValues.fill (std::numeric_limits<double>::quiet_NaN());

    // The background covers the whole panel: nothing behind it needs painting.
    setOpaque (true);

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    addAndMakeVisible (compressionMeter);
    addAndMakeVisible (deEsserMeter);

    // A click is one change gesture for the host, as the attachment sends it.
    for (size_t i = 0; i < (size_t) numSwitches; ++i)
    {
        addAndMakeVisible (bypassSwitches[i]);
        // Switch b is tied to parameter bypassOrder[b]; the attachment is kept for the panel's
        // life.
        switchAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processor.apvts, Parameters::id (bypassOrder[i]), bypassSwitches[i]);
    }

    // Each caption's text comes from the parameter info of that knob's parameter.
    for (int i = 0; i < numKnobs; ++i)
        setUpKnob (*this, knobs[(size_t) i], captionLabels[(size_t) i], Parameters::info (knobOrder[(size_t) i]).caption);

    for (auto& label : valueLabels)
    {
        styleValueLabel (label);
        addAndMakeVisible (label);
    }

    // Named for anyone looking through the components; what a knob controls and shows follows
    // from its index alone.
    for (int i = 0; i < numKnobs; ++i)
        knobs[(size_t) i].setName (Parameters::id (knobOrder[(size_t) i]));

    // Each attachment gives its knob the parameter's range and current value and sends the knob's
    // changes back.
    for (int i = 0; i < numKnobs; ++i)
        knobAttachments[(size_t) i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.apvts, Parameters::id (knobOrder[(size_t) i]), knobs[(size_t) i]);

    for (int i = 0; i < numKnobs; ++i)
        attachValueLabel (valueLabels[(size_t) i], knobs[(size_t) i], processor.apvts.getParameter (Parameters::id (knobOrder[(size_t) i])));

    // For screen readers and the keyboard: each knob is titled by section and control and tells
    // its value as its read-out does; Tab goes from a knob to its read-out (which then opens for
    // typing) and on to the next knob, through a section's bypass switch before its first knob.
    // The captions say nothing the knobs' titles do not.
    int focusOrder = 0;
    // Each knob is numbered just before its read-out. A section's bypass switch takes the number
    // before the first knob of that section. Knobs of one section must stay adjacent in knobOrder;
    // otherwise the section would start twice and its switch would be renumbered later.
    for (size_t i = 0; i < (size_t) numKnobs; ++i)
    {
        const auto section = Parameters::info (knobOrder[i]).section;
        if (i == 0 || section != Parameters::info (knobOrder[i - 1]).section)
            for (size_t b = 0; b < (size_t) numSwitches; ++b)
                if (Parameters::info (bypassOrder[b]).section == section)
                    bypassSwitches[b].setExplicitFocusOrder (++focusOrder);

        auto& knob = knobs[i];
        knob.setTitle (knobTitle (knobOrder[i]));
        // The knob's own value text uses the same rule as its read-out. The lambda holds a
        // reference to the knob, which lives in the same panel as the lambda.
        knob.textFromValueFunction = [&knob, rule = Parameters::info (knobOrder[i]).valueText] (double value)
        {
            return formatValueText (rule, knob, value);
        };
        knob.setExplicitFocusOrder (++focusOrder);

        valueLabels[i].setDescription (knob.getTitle());
        valueLabels[i].setExplicitFocusOrder (++focusOrder);
        captionLabels[i].setAccessible (false);
    }

    // Sets the read-outs and the dimming once, so the panel shows correctly before the first
    // refresh.
    refreshValueLabels();
    refreshBypassedSections();
}

QuenfieldGUI::~QuenfieldGUI()
{
    // Detaches each knob from its look-and-feel before the knobs are destroyed.
    for (auto& knob : knobs)
        knob.setLookAndFeel (nullptr);
}

//==============================================================================
void QuenfieldGUI::refresh()
{
    // The read-out and dimming steps write only what changed since the last call, so this can run
    // many times a second.
    refreshValueLabels();
    refreshBypassedSections();
    inputMeter.refresh();
    outputMeter.refresh();
    compressionMeter.refresh();
    deEsserMeter.refresh();
}

void QuenfieldGUI::refreshBypassedSections()
{
    for (size_t b = 0; b < (size_t) numSwitches; ++b)
    {
        const bool bypassed = bypassSwitches[b].getToggleState();
        // Only a switch whose state differs from what was last applied changes any alpha.
        if (bypassed == shownBypassed[b])
            continue;

        shownBypassed[b] = bypassed;
        const auto section = Parameters::info (bypassOrder[b]).section;
        // A bypassed section's knobs, captions and read-outs show at 40% opacity.
        const float alpha = bypassed ? 0.4f : 1.0f;

        for (size_t i = 0; i < (size_t) numKnobs; ++i)
        {
            if (Parameters::info (knobOrder[i]).section != section)
                continue;

            knobs[i].setAlpha (alpha);
            captionLabels[i].setAlpha (alpha);
            valueLabels[i].setAlpha (alpha);
        }

        // The compression meter dims with its own section; the de-esser meter dims with the
        // character section, which holds the de-esser knobs.
        if (section == Parameters::Section::compression)
            compressionMeter.setDimmed (bypassed);
        if (section == Parameters::Section::character)
            deEsserMeter.setDimmed (bypassed);
    }
}

void QuenfieldGUI::refreshValueLabels()
{
    for (size_t i = 0; i < (size_t) numKnobs; ++i)
    {
        auto& label = valueLabels[i];

        // Setting the text would close the editor and lose what the user is typing.
        if (label.isBeingEdited())
        {
            // Forgets the shown value, so the first pass after editing ends writes the read-out
            // anew.
            shownValues[i] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }

        const double value = knobs[i].getValue();
        // Skips formatting when the knob has not moved since its read-out was last written.
        if (exactlyEqual (value, shownValues[i]))
            continue;

        shownValues[i] = value;
        const auto text = formatValueText (Parameters::info (knobOrder[i]).valueText, knobs[i]);

        // Values that round to the same text leave the label untouched.
        if (label.getText() != text)
            label.setText (text, juce::dontSendNotification);
    }
}

//==============================================================================
void QuenfieldGUI::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float m = std::min (W, H);

    // Font heights and stroke widths follow the panel's smaller side; paintBackground reads them.
    metrics = PanelMetrics::forSize (W, H);

    auto& boxes = sections;
    // Boxes are fractions of the panel: two rows, each 46% high, start at 3% and 50.5%. The levels
    // column on the right spans both rows, 93.5% high, and ends where the lower row does.
    boxes[inputSection].bounds       = roundedRect (0.025f * W, 0.03f * H,  0.125f * W,       0.46f * H);
    boxes[toneSection].bounds        = roundedRect (0.162f * W, 0.03f * H,  0.263f * W,       0.46f * H);
    boxes[compressionSection].bounds = roundedRect (0.437f * W, 0.03f * H,  0.42599997f * W,  0.46f * H);
    boxes[characterSection].bounds   = roundedRect (0.025f * W, 0.505f * H, 0.4f * W,         0.46f * H);
    boxes[spaceSection].bounds       = roundedRect (0.437f * W, 0.505f * H, 0.28899997f * W,  0.46f * H);
    boxes[outputSection].bounds      = roundedRect (0.738f * W, 0.505f * H, 0.125f * W,       0.46f * H);
    boxes[levelsSection].bounds      = roundedRect (0.875f * W, 0.03f * H,  0.1f * W,         0.935f * H);

    {
        const auto& levels = boxes[levelsSection].bounds;
        // Meters fill the levels box less 1.2% of W on each side, starting 7% of H down. For H
        // 600, the box is 561 high and available is 507. The gap is 18, so half is 244. The input
        // meter is 244 high, then comes the 18 gap, then the output meter at 244; integer halving
        // leaves 1 pixel spare.
        const int x = levels.getX() + roundi (0.012f * W);
        const int width = levels.getWidth() - roundi (0.024f * W);
        const int top = levels.getY() + roundi (0.07f * H);
        const int available = levels.getHeight() - roundi (0.09f * H);
        const int gap = roundi (0.03f * H);
        const int half = (available - gap) / 2;

        const int inputHeight = std::min (available, half);
        const int rest = available - inputHeight;
        const int outputGap = std::min (rest, gap);
        inputMeter.setBounds (x, top, width, inputHeight);
        outputMeter.setBounds (x, top + inputHeight + outputGap, width, std::min (rest - outputGap, half));
    }

    {
        // At the right end of the section's title row.
        const int side = std::max (6, roundi (0.038f * H));
        // Same strip height and inset as paintSection's title. Each switch is square, at least 6
        // pixels on a side, centred vertically in the strip and right-aligned.
        const int titleHeight = roundi (0.052f * H);
        const int inset = roundi (0.013f * W);
        // In the order of bypassOrder.
        const Section withSwitch[] = { toneSection, compressionSection, characterSection, spaceSection };

        for (size_t b = 0; b < (size_t) numSwitches; ++b)
        {
            const auto& box = boxes[(size_t) withSwitch[b]].bounds;
            bypassSwitches[b].setBounds (box.getRight() - inset - side, box.getY() + (titleHeight - side) / 2, side, side);
        }
    }

    for (auto& caption : captionLabels)
        caption.setFont (PanelFonts::plain (0.0258f * m));
    for (auto& value : valueLabels)
        value.setFont (PanelFonts::plain (0.022f * m));

    // layout is layoutKnob or layoutToneKnob, applied to the knob, caption and read-out at index
    // k.
    auto place = [this] (juce::Rectangle<float> area, int k, void (*layout) (juce::Rectangle<float>, juce::Slider&, juce::Label&, juce::Label&))
    {
        layout (area, knobs[(size_t) k], captionLabels[(size_t) k], valueLabels[(size_t) k]);
    };

    // Takes Knob values and lays them out left to right in equal cells; their count gives N.
    auto row = [this] (juce::Rectangle<float> area, auto... k)
    {
        constexpr size_t n = sizeof... (k);
        layoutKnobRow<n> (area, { &knobs[(size_t) k]... }, { &captionLabels[(size_t) k]... }, { &valueLabels[(size_t) k]... }, 0.0f);
    };

    place (knobArea (boxes[inputSection].bounds), inputKnob, layoutKnob);

    {
        // Tone box: 5.5% side insets, with content from 18.5% down to 8.5% above the bottom. The
        // two filter knobs take the upper 43% of that content; the four band knobs take 42%,
        // starting at 55%.
        const auto tone = boxes[toneSection].bounds.toFloat();
        const float inset = 0.055f * tone.getWidth();
        const float innerWidth = tone.getWidth() - 2.0f * inset;
        const float left = tone.getX() + inset;
        const float usableHeight = tone.getHeight() - 0.185f * tone.getHeight() - 0.085f * tone.getHeight();
        const float top = tone.getY() + 0.185f * tone.getHeight();

        const float filterWidth = 0.24f * innerWidth;
        const float filterGap = 0.08f * innerWidth;
        // Centres the filter pair. With innerWidth 200, two filters 48 wide and a 16 gap make 112,
        // so the first starts 44 in.
        const float firstFilter = left + (innerWidth - (2.0f * filterWidth + filterGap)) * 0.5f;
        place ({ firstFilter, top, filterWidth, 0.43f * usableHeight }, hpfKnob, layoutToneKnob);
        place ({ firstFilter + filterWidth + filterGap, top, filterWidth, 0.43f * usableHeight }, lpfKnob, layoutToneKnob);

        // Four cells and three gaps of 4% fill innerWidth exactly: each cell is 0.22 of it, and
        // the pitch is 0.26.
        const float cell = (innerWidth - 3.0f * 0.04f * innerWidth) * 0.25f;
        const float pitch = cell + 0.04f * innerWidth;
        const int bands[] = { lowKnob, midKnob, highKnob, airKnob };
        for (int i = 0; i < 4; ++i)
            place ({ left + (float) i * pitch, top + 0.55f * usableHeight, cell, 0.42f * usableHeight }, bands[i], layoutToneKnob);
    }

    // A gain-reduction meter spans a knob's caption, dial and read-out, at the right of its row.
    auto placeMeter = [m] (GainReductionMeter& meter, juce::Rectangle<float> area)
    {
        // Same text heights as the knob captions and read-outs, so the meter's text matches
        // theirs.
        meter.setTextHeights (0.0258f * m, 0.022f * m);
        // 79% of the height ends where layoutKnob ends a read-out.
        meter.setBounds (roundedRect (area.getX(), area.getY(), area.getWidth(), 0.79f * area.getHeight()));
    };

    {
        // The meter takes the right 14%, a 1% gap follows, and the five knobs share the rest
        // equally.
        auto area = knobArea (boxes[compressionSection].bounds);
        const float width = area.getWidth();
        placeMeter (compressionMeter, area.removeFromRight (0.14f * width));
        area.removeFromRight (0.01f * width);
        row (area, thresholdKnob, ratioKnob, attackKnob, releaseKnob, makeupKnob);
    }

    {
        const auto area = knobArea (boxes[characterSection].bounds);
        // The left 48% holds the de-esser, with its meter in the right 23% of that part. After a
        // gap of 4% of the rest, the two saturation knobs take the remainder.
        const float leftWidth = std::min (area.getWidth(), 0.48f * area.getWidth());
        const float rest = area.getWidth() - leftWidth;
        const float gap = std::min (rest, 0.04f * rest);
        auto deEsser = area.withWidth (leftWidth);
        placeMeter (deEsserMeter, deEsser.removeFromRight (0.23f * leftWidth));
        deEsser.removeFromRight (0.01f * leftWidth);
        row (deEsser, deEssFreqKnob, deEssAmountKnob);
        row ({ area.getX() + leftWidth + gap, area.getY(), rest - gap, area.getHeight() }, driveKnob, satMixKnob);
    }

    row (knobArea (boxes[spaceSection].bounds), widthKnob, sizeKnob, dampKnob, reverbMixKnob);
    place (knobArea (boxes[outputSection].bounds), outputKnob, layoutKnob);

    // An empty image makes prepareCache redraw, since the boxes and metrics the background paints
    // have just changed.
    background = {};
    refreshValueLabels();
    repaint();
}

//==============================================================================
void QuenfieldGUI::paint (juce::Graphics& g)
{
    // Only copies the cached background; paintBackground runs when the cache is empty or its pixel
    // size differs. The child components paint over it.
    drawCached (g, background, *this, [this] (juce::Graphics& c) { paintBackground (c); });
}

void QuenfieldGUI::paintBackground (juce::Graphics& g) const
{
    // Coordinates are the panel's own; the cache's transform maps them to its pixels.
    const float W = (float) getWidth(), H = (float) getHeight();
    const float m = std::min (W, H);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff07080b), 0.0f, 0.0f, juce::Colour (0xff070b0c), 0.0f, H, false));
    g.fillAll();

    // The plate is inset 1.25% on every side, with a faint top-to-bottom sheen and a thin outline.
    const juce::Rectangle<float> plate (0.0125f * W, 0.0125f * H, 0.975f * W, 0.975f * H);
    const float plateCorner = 0.018f * m;
    g.setColour (juce::Colour (0xff060708));
    g.fillRoundedRectangle (plate, plateCorner);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x0affffff), 0.0f, 0.0f, juce::Colour (0x00ffffff), 0.0f, H, false));
    g.fillRoundedRectangle (plate, plateCorner);
    g.setColour (juce::Colour (0xff202933));
    g.drawRoundedRectangle (plate, plateCorner, std::max (1.0f, 0.0014f * H));

    for (const auto& section : sections)
        paintSection (g, section, W, H);

    // Set by resized; before the first layout, the PanelMetrics defaults apply.
    const float fontHeight = metrics.groupTitleFontHeight;
    const float corner = 0.014f * H;
    const float thickness = std::max (1.0f, 0.0019f * H);

    // Each outline's position and size are fractions of its section box.
    auto outline = [&] (const char* title, Section s, float x, float y, float w, float h)
    {
        const auto b = sections[(size_t) s].bounds.toFloat();
        paintGroupOutline (g, title, { b.getX() + x * b.getWidth(), b.getY() + y * b.getHeight(),
                                       w * b.getWidth(), h * b.getHeight() },
                           fontHeight, corner, thickness);
    };

    outline ("EQ",         toneSection,      0.025f, 0.125f, 0.95f,  0.8f);
    // The de-esser and saturation outlines split the character box near the middle, around the
    // split resized makes between their knobs.
    outline ("DE-ESSER",   characterSection, 0.025f, 0.205f, 0.465f, 0.62f);
    outline ("SATURATION", characterSection, 0.5f,   0.205f, 0.47f,  0.62f);
    outline ("REVERB",     spaceSection,     0.26f,  0.205f, 0.72f,  0.62f);
}
