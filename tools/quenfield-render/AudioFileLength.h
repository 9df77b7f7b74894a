#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// How much audio a file's header promises, and how much the file really holds. A recording cut
// short (a crash, a full disk, a copy that stopped) keeps the header written when it began; the
// framework's readers then hand out silence for the part that is missing.
struct AudioFileLength
{
    juce::int64 promised = 0;   // sample frames, as the header says (the length to render)
    juce::int64 held = 0;       // sample frames the file holds
    juce::String damage;        // what else is wrong with the file; empty when nothing is known
    juce::String doubt;         // what may be wrong with it, where the decoder carries on regardless
    bool decoded = false;       // `held` is what decodes: damage as well as a cut can make it short

    bool isCutShort() const noexcept  { return held < promised; }

    // `format` is the format whose reader opened the file and `promised` that reader's length.
    // WAV and AIFF are measured against the file's size, FLAC and MP3 by decoding it, Ogg Vorbis
    // by its pages (an Ogg file's length is where its pages stop, so a cut shows as damage).
    static AudioFileLength measure (const juce::File& file, juce::AudioFormat& format, juce::int64 promised);
};
