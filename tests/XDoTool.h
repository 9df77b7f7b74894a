#pragma once

#include <juce_core/juce_core.h>

// Real X mouse and key events, through xdotool, for tests that drive a window as a user would.
inline bool xdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    juce::StringArray command ("xdotool");
    command.addArray (arguments);

    if (! process.start (command, 0) || ! process.waitForProcessToFinish (10000))
        return false;

    return process.getExitCode() == 0;
}
