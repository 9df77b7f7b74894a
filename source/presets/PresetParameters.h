#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// The parameters as the preset session reaches them; the processor implements it. Presets know
// parameters only by ID: ranges, steps and the host live with the processor.
//
// A write is one preset or one saved state: startWrite, then any number of values or one state,
// then holds, which tells whether every parameter still holds what the write left in it (another
// thread may have moved one meanwhile). Each write keeps its own Written, so that a state restored
// on a host's thread and a preset applied on the message thread never share one.
class PresetParameters
{
public:
    virtual ~PresetParameters() = default;

    // What a write left in the parameters. Only the implementation reads it.
    struct Written
    {
        std::vector<float> values;
    };

    // Every parameter's value, as a preset file and the saved state hold them.
    virtual juce::ValueTree copyState() = 0;

    virtual Written startWrite() const = 0;
    // Sets a parameter in its own units, snapped to its range and step, and tells the host. An ID
    // that no parameter has, and a value that is not a number, change nothing.
    virtual void writeValue (Written&, const juce::String& parameterID, float value) = 0;
    // Each parameter the state names takes its value; the others keep theirs. The host hears of
    // every value that changes, and of no other.
    virtual void writeState (Written&, juce::ValueTree state) = 0;
    virtual bool holds (const Written&) const = 0;
};
