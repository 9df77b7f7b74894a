/*
 * Lets tests reach the panel's children and internals directly. Knobs, captions and readouts live
 * in arrays that run parallel to knobOrder, so a parameter's position in that list picks all
 * three. Bypass switches follow bypassOrder the same way, and sections are found by name. A failed
 * lookup records a non-fatal test failure and returns a fallback, so the test carries on.
 */
#pragma once

#include "editor/QuenfieldGUI.h"

#include <gtest/gtest.h>

// Reaches the panel's children by the parameter each knob controls.
struct QuenfieldGUITestAccess
{
    // This is a linear search by string comparison. The position found is the index into all three
    // parallel arrays.
    static size_t indexOf (const char* parameterID)
    {
        for (size_t i = 0; i < QuenfieldGUI::knobOrder.size(); ++i)
            if (juce::String (Parameters::id (QuenfieldGUI::knobOrder[i])) == parameterID)
                return i;

        ADD_FAILURE() << "no knob for " << parameterID;
        // On a miss, the first knob is returned so that callers still get a real object.
        return 0;
    }

    static juce::Slider& knob (QuenfieldGUI& g, const char* id)        { return g.knobs[indexOf (id)]; }
    static juce::Label& caption (QuenfieldGUI& g, const char* id)      { return g.captionLabels[indexOf (id)]; }
    static juce::Label& valueLabel (QuenfieldGUI& g, const char* id)   { return g.valueLabels[indexOf (id)]; }

    // The first section with a matching name wins. An empty rectangle comes back on a miss.
    static juce::Rectangle<int> section (const QuenfieldGUI& g, const juce::String& name)
    {
        for (const auto& s : g.sections)
            if (s.name == name)
                return s.bounds;

        ADD_FAILURE() << "no section " << name;
        return {};
    }

    // How many times the vertical blank has refreshed the panel.
    static int refreshCount (const QuenfieldGUI& g)  { return g.refresher.getRefreshCount(); }

    static MeterComponent& inputMeter (QuenfieldGUI& g)   { return g.inputMeter; }
    static MeterComponent& outputMeter (QuenfieldGUI& g)  { return g.outputMeter; }
    static GainReductionMeter& compressionMeter (QuenfieldGUI& g)  { return g.compressionMeter; }
    static GainReductionMeter& deEsserMeter (QuenfieldGUI& g)      { return g.deEsserMeter; }

    // The switch of the section a bypass parameter belongs to.
    static BypassSwitch& bypassSwitch (QuenfieldGUI& g, const char* parameterID)
    {
        // The position in bypassOrder is the index into bypassSwitches. On a miss, the first
        // switch is returned.
        for (size_t i = 0; i < QuenfieldGUI::bypassOrder.size(); ++i)
            if (juce::String (Parameters::id (QuenfieldGUI::bypassOrder[i])) == parameterID)
                return g.bypassSwitches[i];

        ADD_FAILURE() << "no switch for " << parameterID;
        return g.bypassSwitches[0];
    }
};
