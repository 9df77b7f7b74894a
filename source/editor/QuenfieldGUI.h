#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

#include "BypassSwitch.h"
#include "GainReductionMeter.h"
#include "Knob.h"
#include "MeterComponent.h"
#include "PanelMetrics.h"
#include "look/VerticalBlankRefresher.h"
#include "processor/Parameters.h"

class QuenfieldAudioProcessor;

// The control panel: a knob for each parameter of knobOrder, with captions and editable read-outs, grouped into section boxes,
// the input and output level meters, the compressor's and the de-esser's gain-reduction meters, and
// a bypass switch in the title row of each section that can be bypassed. Everything is laid out and drawn in proportion to the
// panel's own size. The panel polls: in step with its window's vertical blank, at most every
// minRefreshMilliseconds and only while it is on screen, it refreshes the read-outs and the meters.
class QuenfieldGUI : public juce::Component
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

    // The sections with a bypass switch, in the panel's order, and their parameters.
    static constexpr int numSwitches = 4;
    static const std::array<Parameters::Index, numSwitches> bypassOrder;

    // The read-outs, the bypassed sections' dimming, then the meters. The vertical blank calls it;
    // tests and tools call it to show the processor's state now.
    void refresh();

    // The shortest time between two refreshes: every second frame at 60 Hz, every third at 100 Hz,
    // every fourth at 144 Hz, so 30 to 36 refreshes a second, and well clear of a frame's jitter
    // either way. Smooth for the meters (their movement is timed, not counted in refreshes) at
    // the least painting: painting is most of what an open editor costs.
    static constexpr double minRefreshMilliseconds = 25.0;

    // The sizes of the last layout; the knobs draw with them.
    const PanelMetrics& getMetrics() const noexcept  { return metrics; }

private:
    friend struct QuenfieldGUITestAccess;

    void refreshValueLabels();
    // Fades the controls of each bypassed section; they stay usable.
    void refreshBypassedSections();
    void paintBackground (juce::Graphics&) const;

    QuenfieldAudioProcessor& processor;

    MeterComponent inputMeter, outputMeter;
    GainReductionMeter compressionMeter, deEsserMeter;

    std::array<Knob, numKnobs> knobs;
    std::array<juce::Label, numKnobs> captionLabels;
    std::array<juce::Label, numKnobs> valueLabels;
    // Declared after the knobs, so that they let go of the knobs first.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numKnobs> knobAttachments;

    std::array<BypassSwitch, numSwitches> bypassSwitches;
    // Declared after the switches, so that they let go of them first.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, numSwitches> switchAttachments;
    // Whether each section was shown bypassed at the last refresh.
    std::array<bool, numSwitches> shownBypassed {};

    std::array<PanelSection, 7> sections;

    PanelMetrics metrics;

    // The background, sections and outlines, drawn once per layout: the meters repaint over
    // them 30 to 36 times a second.
    juce::Image background;

    // What the last refresh showed, so that a refresh with nothing new does no work.
    std::array<double, numKnobs> shownValues;

    // Last, so that it stops calling before anything it refreshes goes.
    VerticalBlankRefresher refresher { *this, minRefreshMilliseconds, [this] { refresh(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenfieldGUI)
};
