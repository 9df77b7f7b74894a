#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

// Which preset is current, whether it is a user preset, and whether the parameters still hold its
// values. Every parameter change, on whatever thread, is counted with one atomic increment (no
// lock: the audio thread reports host automation here). A preset is unmodified exactly while no
// change has been counted since the point at which its values were known to be in the parameters;
// so a change can never be lost between two threads, and no flag has to say "this change is the
// preset's own". Name, user flag and that point sit together under one lock, so that a reader
// always sees them as one.
class CurrentPresetRecord
{
public:
    using Count = std::uint64_t;

    // The name that stands for no preset: what the preset button shows and the saved state holds
    // when none is current. A preset of any other name, "Preset" included, is shown by its name.
    static constexpr const char* noPresetName = "Presets";

    CurrentPresetRecord() = default;

    //==============================================================================
    // Any thread, lock-free.
    void noteParameterChange() noexcept  { changes.fetch_add (1); }
    Count now() const noexcept           { return changes.load(); }

    //==============================================================================
    // Writing a preset or a state into the parameters. Between begin and end, whatever was current
    // counts as modified. end() is given the values the writer checked after its last write and
    // the count it read before checking them; the preset becomes current unmodified only if they
    // were its own and no other writer was busy at the same time. Of two writers finishing
    // together, the one whose check came later wins.
    void beginApplying() noexcept;
    void endApplying (const juce::String& name, bool isUser, Count checkedAt, bool valuesWereThePresets);

    // The parameters were copied into the user preset file `name` after the count was
    // `copiedAfter`: it is current, unmodified unless a change came after that point.
    void savedAs (const juce::String& name, Count copiedAfter);

    // Makes a preset current as the caller says, whatever the parameters hold.
    void set (const juce::String& name, bool isUser, bool isModified);

    // A user preset's file was renamed or deleted: the record follows if it is the current preset.
    // A rename keeps the modified state: the parameters are what they were.
    void renamed (const juce::String& oldName, const juce::String& newName);
    void deleted (const juce::String& name);

    //==============================================================================
    struct State
    {
        juce::String name;
        bool isUser = false;
        bool isModified = false;
    };

    State read() const;
    // For a copy of the parameters taken after the count was `copiedAfter`: unmodified only if
    // those values are the preset's.
    State readForValuesCopiedAfter (Count copiedAfter) const;

private:
    State makeState (bool valuesAreThePresets) const;

    std::atomic<Count> changes { 0 };
    std::atomic<int> writers { 0 };

    juce::CriticalSection lock;
    juce::String name { noPresetName };
    bool isUser = false;
    Count since = 0;          // the count at which the preset's values were known to be there
    bool unmodified = true;   // false: modified, whatever the count says

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurrentPresetRecord)
};
