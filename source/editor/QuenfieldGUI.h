#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

#include "Knob.h"
#include "MeterComponent.h"
#include "PanelMetrics.h"
#include "processor/Parameters.h"

class QuenfieldAudioProcessor;

// The control panel: a knob for each parameter of knobOrder, with captions and editable read-outs, grouped into section boxes,
// and the input and output level meters. Everything is laid out and drawn in proportion to the
// panel's own size. The panel polls: its timer refreshes the read-outs and the meters.
class QuenfieldGUI : public juce::Component,
                     public juce::Timer
{
public:
    struct PanelSection
    {
        juce::String name;
        juce::Rectangle<int> bounds;
    };

    // The parameters with a knob, in the panel's order. Captions and read-outs come from the
    // parameter table; each knob is named after its parameter's ID.
    static constexpr int numKnobs = 21;
    static const std::array<Parameters::Index, numKnobs> knobOrder;

    explicit QuenfieldGUI (QuenfieldAudioProcessor&);
    ~QuenfieldGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Every 22 ms: the read-outs, then the meters.
    void timerCallback() override;

    // The sizes of the last layout; the knobs draw with them.
    const PanelMetrics& getMetrics() const noexcept  { return metrics; }

private:
    friend struct QuenfieldGUITestAccess;

    void refreshValueLabels();
    void paintBackground (juce::Graphics&) const;

    QuenfieldAudioProcessor& processor;

    MeterComponent inputMeter, outputMeter;

    std::array<Knob, numKnobs> knobs;
    std::array<juce::Label, numKnobs> captionLabels;
    std::array<juce::Label, numKnobs> valueLabels;
    // Declared after the knobs, so that they let go of the knobs first.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numKnobs> knobAttachments;

    std::array<PanelSection, 7> sections;

    PanelMetrics metrics;

    // The background, sections and outlines, drawn once per layout: the meters repaint over
    // them about 45 times a second.
    juce::Image background;

    // What the timer last showed, so that a tick with nothing new does no work.
    std::array<double, numKnobs> shownValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenfieldGUI)
};
