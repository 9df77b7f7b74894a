#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>

#include "SettingsSlots.h"

// Undo and redo of what the user does in the editor. A step is recorded around the parameters'
// change gestures, which only the editor makes (a drag, a typed value, a key on a knob, a switch's
// click): host automation comes without them and is never recorded. An action that sets several
// parameters at once (a preset, an A/B switch) is one step, opened and closed with an Action.
// Undo and redo set the parameters back as gestures, so a host with its own undo sees ordinary
// changes. Message thread only, except forget().
class EditHistory : private juce::AudioProcessorParameter::Listener
{
public:
    using Values = SettingsSlots::Values;

    EditHistory (juce::AudioProcessorValueTreeState&, SettingsSlots&);
    ~EditHistory() override;

    // The oldest steps go beyond this.
    static constexpr int maxSteps = 200;

    bool canUndo();
    bool canRedo();
    void undo();
    void redo();

    // Any thread, lock-free. The parameters were replaced from outside the editor (a state the
    // host restored, a program it chose): no recorded step leads anywhere from there, so all are
    // dropped, and so is a step under way.
    void forget() noexcept;

    // One user action, however many parameters it sets, is one step. Actions may nest: the
    // outermost makes the step. Gestures inside are part of it.
    class Action
    {
    public:
        explicit Action (EditHistory&);
        ~Action();

    private:
        EditHistory& history;
        JUCE_DECLARE_NON_COPYABLE (Action)
    };

    // Sets every parameter whose value differs from `target`, each as one gesture.
    void setAsGestures (const Values& target);

    Values currentValues() const;

private:
    struct Step
    {
        Values before {}, after {};
        std::array<bool, Parameters::count> touched {};
        SettingsSlots::State slotsBefore, slotsAfter;
    };

    // What a step under way started from.
    struct Start
    {
        Values values {};
        SettingsSlots::State slots;
        std::uint64_t generation = 0;
    };

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    // Drops everything when forget() was called since the last look.
    void catchUp();
    Start startHere() const;
    // Records the step from `start` to now over the parameters in `candidates`, if anything moved.
    void finish (const Start& start, const std::array<bool, Parameters::count>& candidates);
    void apply (const Step&, bool backwards);

    juce::AudioProcessorValueTreeState& parameters;
    SettingsSlots& slots;
    std::array<juce::RangedAudioParameter*, Parameters::count> params {};
    std::array<std::atomic<float>*, Parameters::count> rawValues {};

    std::deque<Step> undoSteps, redoSteps;

    std::atomic<std::uint64_t> generation { 0 };
    std::uint64_t seenGeneration = 0;

    int actionDepth = 0;
    Start actionStart;

    int openGestures = 0;
    std::array<int, Parameters::count> gestureDepth {};
    std::array<bool, Parameters::count> gestured {};
    Start gestureStart;

    bool applying = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditHistory)
};
