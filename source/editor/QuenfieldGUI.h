#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

#include "PanelMetrics.h"
#include "processor/Parameters.h"

class QuenfieldAudioProcessor;

// The control panel: 21 knobs with captions and editable read-outs, grouped into section boxes,
// and the input and output level meters. Everything is laid out and drawn in proportion to the
// panel's own size. The panel polls: its timer refreshes the read-outs and the meters.
class QuenfieldGUI : public juce::Component,
                     public juce::Timer
{
public:
    // A stereo level meter on a decibel scale from -60 dB to maxDb. It has no ballistics of its
    // own: the processor smooths the levels, and every paint reads them afresh.
    class MeterComponent : public juce::Component
    {
    public:
        MeterComponent (std::function<float()> leftLevel, std::function<float()> rightLevel,
                        juce::String title, float maxDb);

        void paint (juce::Graphics&) override;
        void resized() override;

        // The y of a decibel value on a track from top to bottom.
        float levelToY (float db, float top, float bottom) const;

        // A linear level as the meter shows it: -60 dB for silence and anything quieter, at most maxDb.
        float toDisplayDecibels (float linearLevel) const;

        // The colour of a bar's glow, highlight and cap at a level.
        static juce::Colour levelColour (float db);

    private:
        std::array<juce::Rectangle<float>, 2> getBarBounds() const;
        static juce::Rectangle<float> getTrack (juce::Rectangle<float> bar);

        void drawUnderLevels (juce::Graphics&) const; // title, bar cases, tracks and tick lines
        void drawLevel (juce::Graphics&, juce::Rectangle<float> track, float linearLevel) const;
        void drawOverLevels (juce::Graphics&) const;  // gloss and scale numbers

        std::function<float()> leftLevel, rightLevel;
        juce::String title;
        float maxDb;

        // The parts that stay the same between paints, drawn once per size.
        juce::Image underLevels, overLevels;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
    };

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
    void repaintMeters();
    void paintBackground (juce::Graphics&) const;

    QuenfieldAudioProcessor& processor;

    MeterComponent inputMeter, outputMeter;

    std::array<juce::Slider, numKnobs> knobs;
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
    std::array<float, 4> shownLevels { -1.0f, -1.0f, -1.0f, -1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenfieldGUI)
};
