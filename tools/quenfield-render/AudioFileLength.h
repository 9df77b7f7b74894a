#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// How much audio a file's header promises, and how much the file really holds. A recording cut
// short (a crash, a full disk, a copy that stopped) keeps the header written when it began; the
// framework's readers then hand out silence for the part that is missing.
struct AudioFileLength
{
    juce::int64 promised = 0;   // sample frames, as the header says
    juce::int64 held = 0;       // sample frames the file holds

    bool isCutShort() const noexcept  { return held < promised; }

    // `format` is the format whose reader opened the file and `promised` that reader's length.
    // WAV and AIFF are measured against the file's size, FLAC by decoding it.
    static AudioFileLength measure (const juce::File& file, juce::AudioFormat& format, juce::int64 promised);
};
