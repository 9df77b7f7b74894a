#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <functional>
#include <optional>

#include "Parameters.h"

// Two sets of the parameters' values to compare, A and B. The active one is always what the
// parameters hold; the other is kept here. Switching stores the parameters into the active slot
// and hands back the other's values for the caller to apply. When the plug-in is created A is
// active and B is a copy of it. Any thread (a host may restore a state on its own thread), but
// never the audio thread: a lock keeps the two halves together.
class SettingsSlots
{
public:
    enum class Slot { a, b };

    // Every parameter's value in its own units, in the order of Parameters::table.
    using Values = std::array<float, Parameters::count>;

    struct State
    {
        Slot active = Slot::a;
        std::optional<Values> inactive;   // none: not used yet

        bool operator== (const State&) const noexcept;
        bool operator!= (const State& other) const noexcept  { return ! operator== (other); }
    };

    SettingsSlots() = default;

    State getState() const;
    void setState (const State&);
    Slot getActive() const;

    // Makes `slot` the active one. The values to apply (the current ones for a slot not used yet),
    // or none when it is already active.
    std::optional<Values> switchTo (Slot slot, const Values& current);
    // The other slot becomes a copy of the current values.
    void copyActiveOntoInactive (const Values& current);

    static Slot other (Slot s) noexcept  { return s == Slot::a ? Slot::b : Slot::a; }
    static const char* nameOf (Slot s) noexcept  { return s == Slot::a ? "A" : "B"; }

    //==============================================================================
    // In the saved state, the slots are one child of the parameters' tree:
    //   <ABSLOT active="B"><PARAM id="inputGain" value="-3"/>...</ABSLOT>
    // "active" names the slot the parameters' own values belong to; the PARAM children are the
    // other slot. A state without the child means A active and B not used yet, so a plug-in whose
    // B was never used saves the same state as before there were slots.
    static constexpr const char* elementType = "ABSLOT";

    // The child for `state`, or an invalid tree when none is needed.
    static juce::ValueTree toTree (const State& state, const Values& current);

    // The value a parameter holds once the given value is written to it.
    using HeldValue = std::function<float (size_t index, double value)>;

    // Reads a state's child (an invalid tree: none). Anything that is not a valid parameter value
    // is left out, and a parameter it leaves out takes the loaded value; values are clamped to
    // their ranges.
    static State fromTree (const juce::ValueTree& child, const Values& loaded, const HeldValue& held);

private:
    mutable juce::CriticalSection lock;
    State state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsSlots)
};
