#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// One line on a terminal, redrawn in place while a file renders and erased when it is done, so
// that only the summary stays.
class ProgressBar
{
public:
    ProgressBar (std::ostream& out, const juce::String& label, juce::int64 total);
    ~ProgressBar();

    void update (juce::int64 done);
    void clear();

private:
    std::ostream& out;
    juce::String label;
    juce::int64 total;
    int lastPercent = -1;
    bool drawn = false;
};
