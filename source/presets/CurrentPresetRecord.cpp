#include "CurrentPresetRecord.h"

namespace
{
juce::String nameOrNone (const juce::String& name)
{
    return name.isEmpty() ? juce::String (CurrentPresetRecord::noPresetName) : name;
}
} // namespace

void CurrentPresetRecord::beginApplying() noexcept
{
    // Counted as a writer first, so that a writer checking its values after this change knows
    // that another one is busy.
    writers.fetch_add (1);
    changes.fetch_add (1);
}

void CurrentPresetRecord::endApplying (const juce::String& newName, bool newIsUser, Count checkedAt, bool valuesWereThePresets)
{
    // Read after checkedAt: a writer that began before that point is still counted here.
    const bool alone = writers.load() == 1;

    {
        const juce::ScopedLock sl (lock);

        if (checkedAt >= since)
        {
            name = nameOrNone (newName);
            isUser = newIsUser;
            since = checkedAt;
            unmodified = valuesWereThePresets && alone;
        }
    }

    writers.fetch_sub (1);
}

void CurrentPresetRecord::savedAs (const juce::String& newName, Count copiedAfter)
{
    // A writer busy during the copy may have put some of its values into it and not others.
    const bool noWriter = writers.load() == 0;
    const juce::ScopedLock sl (lock);

    if (copiedAfter >= since)
    {
        name = nameOrNone (newName);
        isUser = true;
        since = copiedAfter;
        unmodified = noWriter;
    }
}

void CurrentPresetRecord::set (const juce::String& newName, bool newIsUser, bool isModified)
{
    const juce::ScopedLock sl (lock);
    name = nameOrNone (newName);
    isUser = newIsUser;
    since = changes.load();
    unmodified = ! isModified;
}

void CurrentPresetRecord::renamed (const juce::String& oldName, const juce::String& newName)
{
    const juce::ScopedLock sl (lock);

    if (isUser && name == oldName)
        name = nameOrNone (newName);
}

void CurrentPresetRecord::deleted (const juce::String& deletedName)
{
    const juce::ScopedLock sl (lock);

    if (isUser && name == deletedName)
    {
        name = noPresetName;
        isUser = false;
        since = changes.load();
        unmodified = true;
    }
}

CurrentPresetRecord::State CurrentPresetRecord::read() const
{
    const juce::ScopedLock sl (lock);
    return makeState (true);
}

CurrentPresetRecord::State CurrentPresetRecord::readForValuesCopiedAfter (Count copiedAfter) const
{
    const juce::ScopedLock sl (lock);
    return makeState (copiedAfter == since);
}

CurrentPresetRecord::State CurrentPresetRecord::makeState (bool valuesAreThePresets) const
{
    return { name, isUser, ! (unmodified && valuesAreThePresets && changes.load() == since) };
}
