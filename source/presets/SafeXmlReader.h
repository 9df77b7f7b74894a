#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// Parses XML that comes from outside (a host's saved state, a preset file) without trusting it.
// The framework's parser can loop forever on malformed UTF-8 or on a processing instruction inside
// an element, reads past the end of the text on an unterminated reference such as "&#x4", and
// recurses once per nesting level: text like that, or nesting deeper than any preset or state ever
// does, is refused before it reaches the parser. So is XML that holds anything
// but elements with attributes, or that repeats an attribute or uses an invalid name.
class SafeXmlReader
{
public:
    // Text in UTF-8, or UTF-16 with a byte-order mark; it ends at the first zero byte.
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes);

    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    // The framework's binary XML wrapper (magic number, length, UTF-8 text), read by the same
    // rules as juce::AudioProcessor::getXmlFromBinary.
    static std::unique_ptr<juce::XmlElement> parseBinaryWrapper (const void* data, int sizeInBytes);

    // Numbers and flags in a parsed tree, read here rather than by the framework's text
    // conversions, which overflow (undefined behaviour) on absurdly long numbers. For any sane
    // text the result is the same: the longest number at the start, 0 when there is none; no
    // result for a number too large for a double.
    static std::optional<double> readNumber (const juce::var& value);
    // "true", "yes" or a number that is not zero; false when the property is missing.
    static bool readFlag (const juce::ValueTree& tree, const juce::Identifier& name);

    static constexpr int maxNestingDepth = 32;
};
