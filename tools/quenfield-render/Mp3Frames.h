#pragma once

#include <juce_core/juce_core.h>

// An MP3 file walked frame header by frame header, without decoding: each header gives the
// frame's length, so the next one must start where it ends. The framework's decoder instead
// searches for the next thing that looks like a frame, skipping damage without a word.
class Mp3Frames
{
public:
    struct Walk
    {
        juce::int64 frames = 0;
        juce::int64 strayBytes = 0;   // between frames: neither a frame nor a tag
        bool lastFrameCut = false;    // the file ends inside a frame
        bool readable = true;         // false: free-format or unknown frames; nothing could be told
    };

    static Walk walk (const juce::File& file);
};
