#include "SafeXmlReader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{
// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF. The framework decodes
// an overlong form such as C1 8B as 'K' while counting its two bytes differently elsewhere.
bool isStrictUtf8 (const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (size_t i = 0; i < length;)
    {
        const auto b = bytes[i];

        if (b < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra;
        unsigned char low = 0x80, high = 0xbf;

        if (b >= 0xc2 && b <= 0xdf)      { extra = 1; }
        else if (b == 0xe0)              { extra = 2; low = 0xa0; }
        else if (b >= 0xe1 && b <= 0xec) { extra = 2; }
        else if (b == 0xed)              { extra = 2; high = 0x9f; }
        else if (b >= 0xee && b <= 0xef) { extra = 2; }
        else if (b == 0xf0)              { extra = 3; low = 0x90; }
        else if (b >= 0xf1 && b <= 0xf3) { extra = 3; }
        else if (b == 0xf4)              { extra = 3; high = 0x8f; }
        else                             return false;

        if (i + extra >= length)
            return false;

        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;

        for (size_t k = 2; k <= extra; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xbf)
                return false;

        i += extra + 1;
    }

    return true;
}

// An upper bound on how deep the elements nest: every '<' that opens a tag counts, every "</" and
// "/>" closes one. Comments, processing instructions and such only make the count larger, which
// can refuse odd text but never lets deep nesting through.
bool nestsTooDeeply (const char* text, size_t length)
{
    int depth = 0;

    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] == '<')
        {
            if (i + 1 < length && text[i + 1] == '/')
                --depth;
            else if (++depth > SafeXmlReader::maxNestingDepth)
                return true;
        }
        else if (text[i] == '/' && i + 1 < length && text[i + 1] == '>')
        {
            --depth;
        }
    }

    return false;
}

// A processing instruction followed by text inside an element sends the framework's parser round
// in circles. Presets and states hold none beyond the XML declaration at the very start.
bool hasProcessingInstructionInside (const char* text, size_t length)
{
    const std::string_view view (text, length);
    auto start = view.find_first_not_of (" \t\r\n");

    if (start != std::string_view::npos && view.compare (start, 2, "<?") == 0)
    {
        const auto declarationEnd = view.find ("?>", start + 2);

        if (declarationEnd == std::string_view::npos)
            return true;

        start = declarationEnd + 2;
    }
    else
    {
        start = 0;
    }

    return view.find ("<?", start) != std::string_view::npos;
}

// Every '&' must start a complete reference: one of XML's five named entities or a character
// reference to a real, non-zero character. The framework's parser reads past the end of the text
// on an unterminated one.
bool hasOnlyWellFormedReferences (const char* text, size_t length)
{
    const std::string_view view (text, length);

    for (auto amp = view.find ('&'); amp != std::string_view::npos; amp = view.find ('&', amp + 1))
    {
        const auto semicolon = view.find (';', amp + 1);

        if (semicolon == std::string_view::npos || semicolon - amp > 12)
            return false;

        const auto body = view.substr (amp + 1, semicolon - amp - 1);

        if (body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos")
            continue;

        if (body.size() < 2 || body[0] != '#')
            return false;

        const bool hex = body[1] == 'x';
        const auto digits = body.substr (hex ? 2 : 1);

        if (digits.empty() || digits.size() > (hex ? 6u : 7u))
            return false;

        long code = 0;

        for (const char c : digits)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c)
                                  : (c >= '0' && c <= '9' ? c - '0' : -1);

            if (digit < 0)
                return false;

            code = code * (hex ? 16 : 10) + digit;
        }

        if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
    }

    return true;
}

// Element and attribute names in ASCII only: the framework's reader and writer disagree on the
// length of some names with other characters, so such a name would change from save to save.
bool isPlainXmlName (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';

        if (! (letter || (other && p != name.getCharPointer())))
            return false;
    }

    return true;
}

// Presets and states hold only elements with attributes. The framework's parser lets through
// things XML forbids (an attribute twice in one element, names with control characters) and text
// that trees cannot hold; its trees would then read one thing and write out another.
bool holdsOnlyWellFormedElements (const juce::XmlElement& element)
{
    if (element.isTextElement() || ! isPlainXmlName (element.getTagName()))
        return false;

    std::vector<juce::String> names;
    names.reserve ((size_t) element.getNumAttributes());

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        names.push_back (element.getAttributeName (i));

        // A "base64:" name makes the framework's trees decode the value as binary data, sized by a
        // count in the text itself; presets and states hold no binary values.
        if (! isPlainXmlName (names.back()) || names.back().startsWithIgnoreCase ("base64:"))
            return false;
    }

    std::sort (names.begin(), names.end());

    if (std::adjacent_find (names.begin(), names.end()) != names.end())
        return false;

    for (const auto* child : element.getChildIterator())
        if (! holdsOnlyWellFormedElements (*child))
            return false;

    return true;
}

std::unique_ptr<juce::XmlElement> parseUtf8 (const char* text, size_t numBytes)
{
    const auto length = ::strnlen (text, numBytes);

    if (length == 0 || length > (size_t) std::numeric_limits<int>::max())
        return {};

    if (! isStrictUtf8 (text, length)
        || nestsTooDeeply (text, length)
        || hasProcessingInstructionInside (text, length)
        || ! hasOnlyWellFormedReferences (text, length))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) length));

    if (xml != nullptr && ! holdsOnlyWellFormedElements (*xml))
        return {};

    return xml;
}
} // namespace

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (numBytes >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
    {
        if (numBytes > (size_t) std::numeric_limits<int>::max())
            return {};

        // The framework turns UTF-16 into valid UTF-8 of its own.
        const auto text = juce::String::createStringFromData (data, (int) numBytes);
        return parseUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        return parseUtf8 (reinterpret_cast<const char*> (bytes + 3), numBytes - 3);

    return parseUtf8 (reinterpret_cast<const char*> (bytes), numBytes);
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseFile (const juce::File& file)
{
    juce::MemoryBlock content;

    if (! file.loadFileAsData (content))
        return {};

    return parse (content.getData(), content.getSize());
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseBinaryWrapper (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    return parse (juce::addBytesToPointer (data, 8), (size_t) juce::jmin (sizeInBytes - 8, length));
}

//==============================================================================
std::optional<double> SafeXmlReader::readNumber (const juce::var& value)
{
    if (! value.isString())
        return (double) value;

    const auto text = value.toString().trim().toStdString();
    const char* first = text.data();
    const char* last = text.data() + text.size();

    if (first != last && *first == '+')
        ++first;

    double number = 0.0;
    const auto [end, error] = std::from_chars (first, last, number);

    if (error == std::errc::invalid_argument)
        return 0.0;

    if (error == std::errc::result_out_of_range)
        return std::nullopt;

    juce::ignoreUnused (end);
    return number;
}

bool SafeXmlReader::readFlag (const juce::ValueTree& tree, const juce::Identifier& name)
{
    const auto value = tree.getProperty (name, false);

    if (! value.isString())
        return (bool) value;

    const auto text = value.toString().trim();

    if (text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes"))
        return true;

    // A number that is not zero.
    const auto digits = text.trimCharactersAtStart ("+-").initialSectionContainingOnly ("0123456789");
    return digits.containsAnyOf ("123456789");
}
