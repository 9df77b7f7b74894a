/*
 * Holds the A/B slots behind one critical section and turns them into, and back from, a child of
 * the saved tree. switchTo returns the stored slot's values for the caller to apply and keeps the
 * caller's current values in their place. toTree and fromTree are static and take no lock.
 */
#include "SettingsSlots.h"

#include "dsp/ExactlyEqual.h"
#include "presets/SafeXmlReader.h"

#include <cmath>

bool SettingsSlots::State::operator== (const State& other) const noexcept
{
    // Equal only with the same active slot and the same presence of values. Both arrays then have
    // Parameters::count entries, so the loop needs no bounds check.
    if (active != other.active || inactive.has_value() != other.inactive.has_value())
        return false;

    if (! inactive.has_value())
        return true;

    for (size_t i = 0; i < inactive->size(); ++i)
        if (! exactlyEqual ((*inactive)[i], (*other.inactive)[i]))
            return false;

    return true;
}

SettingsSlots::State SettingsSlots::getState() const
{
    const juce::ScopedLock sl (lock);
    return state;
}

void SettingsSlots::setState (const State& newState)
{
    const juce::ScopedLock sl (lock);
    state = newState;
}

SettingsSlots::Slot SettingsSlots::getActive() const
{
    const juce::ScopedLock sl (lock);
    return state.active;
}

std::optional<SettingsSlots::Values> SettingsSlots::switchTo (Slot slot, const Values& current)
{
    const juce::ScopedLock sl (lock);

    // Asking for the slot that is already active changes nothing, so the caller has nothing to
    // apply.
    if (slot == state.active)
        return std::nullopt;

    // Read before the next line overwrites it. Example: with A active, B unused and current X,
    // switching to B returns X and stores X. Switching back with current Y returns X and stores Y.
    const auto target = state.inactive.value_or (current);
    state.inactive = current;
    state.active = slot;
    return target;
}

void SettingsSlots::copyActiveOntoInactive (const Values& current)
{
    const juce::ScopedLock sl (lock);
    state.inactive = current;
}

//==============================================================================
juce::ValueTree SettingsSlots::toTree (const State& s, const Values& current)
{
    // A active with B unused writes no child.
    if (s.active == Slot::a && ! s.inactive.has_value())
        return {};

    // Never the case: a slot is used once it has been switched away from.
    const auto& values = s.inactive.has_value() ? *s.inactive : current;

    juce::ValueTree tree (elementType);
    tree.setProperty ("active", nameOf (s.active), nullptr);

    for (const auto& row : Parameters::table)
    {
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", row.id, nullptr);
        param.setProperty ("value", values[(size_t) row.index], nullptr);
        tree.appendChild (param, nullptr);
    }

    return tree;
}

SettingsSlots::State SettingsSlots::fromTree (const juce::ValueTree& child, const Values& loaded, const HeldValue& held)
{
    if (! child.isValid())
        return {};

    // Starts from the loaded values, so a parameter the child leaves out or gets wrong keeps its
    // loaded value. Any "active" other than "B" means A.
    State result { Slot::a, loaded };
    auto& values = *result.inactive;

    if (child.getProperty ("active").toString() == nameOf (Slot::b))
        result.active = Slot::b;

    // As in the parameters' own list, the last entry of an ID wins.
    for (const auto& param : child)
    {
        const auto* row = Parameters::find (param.getProperty ("id").toString());

        if (row == nullptr || ! param.hasProperty ("value"))
            continue;

        const auto number = SafeXmlReader::readNumber (param.getProperty ("value"));

        if (! number.has_value() || std::isnan (*number))
            continue;

        // Clamped first, then mapped to what the parameter would hold. With a range of -24 to 24,
        // a saved 30 becomes held(index, 24).
        values[(size_t) row->index] = held ((size_t) row->index, juce::jlimit ((double) row->start, (double) row->end, *number));
    }

    return result;
}
