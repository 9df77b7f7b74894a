#pragma once

#include <juce_core/juce_core.h>

// An Ogg file read page by page with libogg, below the decoder: every page carries a checksum,
// and the last page of a stream says that it is the last.
class OggPages
{
public:
    // Empty when the file is whole; otherwise what is wrong with it: a file cut short ends on a
    // page that does not end its stream, a damaged one has bytes that fail the checksum. (The
    // framework's Ogg reader hands out silence for what it cannot decode.)
    static juce::String findDamage (const juce::File& file);

    // Gives every page of the file the same stream serial number, rewriting the pages'
    // checksums. The encoder picks a random one for each file it writes: with a fixed one, the
    // same audio makes the same bytes.
    static bool setSerialNumber (const juce::File& file, juce::uint32 serial);
};
