#include <gtest/gtest.h>

#include "presets/SafeXmlReader.h"

namespace
{
std::unique_ptr<juce::XmlElement> parseBytes (const std::string& bytes)
{
    return SafeXmlReader::parse (bytes.data(), bytes.size());
}

std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
}
} // namespace

TEST (SafeXmlReader, AcceptsTheEncodingsAPresetMayBeSavedIn)
{
    const std::string utf8 = "<PARAMETERS uiCurrentPresetName=\"Caf\xc3\xa9 &amp; &lt;Co&gt; &#x263A;&#9786;\"><PARAM id=\"width\" value=\"120\"/></PARAMETERS>";
    const auto plain = parseBytes (utf8);
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->getStringAttribute ("uiCurrentPresetName"), juce::String::fromUTF8 ("Caf\xc3\xa9 & <Co> \xe2\x98\xba\xe2\x98\xba"));

    EXPECT_NE (parseBytes ("\xef\xbb\xbf" + utf8), nullptr);

    // UTF-16 with a byte-order mark, as some editors save it.
    const auto wide = juce::String::fromUTF8 (utf8.c_str()).toUTF16();
    juce::MemoryBlock utf16 ("\xff\xfe", 2); // little-endian, as the characters below are
    utf16.append (wide.getAddress(), wide.sizeInBytes());
    const auto fromUtf16 = SafeXmlReader::parse (utf16.getData(), utf16.getSize());
    ASSERT_NE (fromUtf16, nullptr);
    EXPECT_EQ (fromUtf16->getChildByName ("PARAM")->getStringAttribute ("value"), "120");

    EXPECT_NE (parseBytes (nested (SafeXmlReader::maxNestingDepth)), nullptr);
}

TEST (SafeXmlReader, RefusesWhatCouldHangOrExhaustTheParser)
{
    const std::pair<const char*, std::string> cases[] = {
        // Malformed UTF-8 inside a processing instruction sent the framework's parser into an
        // endless loop.
        { "malformed UTF-8", "<?xml version=\"1.0\"?><PARAMETERS>  <?xml version=\"1\xd5\xd5\xd5\xd5\xd5.0\" ?><PARAM/></PARAMETERS>" },
        // So did a processing instruction followed by text inside an element.
        { "processing instruction inside", "<?xml version=\"1.0\"?><PARAMETERS> <?x?>text</PARAMETERS>" },
        { "unterminated declaration", "<?xml version=\"1.0\" <PARAMETERS/>" },
        { "stray continuation byte", "<PARAMETERS a=\"\x80\"/>" },
        { "truncated sequence", "<PARAMETERS a=\"\xe2\x82\"/>" },
        // An overlong 'K' survived one save and not the next.
        { "overlong form", "<\xc1\x8bhresh a=\"1\"/>" },
        { "surrogate", "<PARAMETERS a=\"\xed\xa0\x80\"/>" },
        { "deep nesting", nested (100000) },
        // Trees read the first copy of a repeated attribute but write the last.
        { "repeated attribute", "<PARAMETERS><PARAM id=\"airGain\" value=\"-1\" value=\"24\"/></PARAMETERS>" },
        // An unterminated character reference made it read past the end of the text.
        { "unterminated reference", "<PARAMETERS><PARAM id=\"wi&#xd" },
        { "reference to no character", "<PARAMETERS a=\"&#0;\"/>" },
        { "unknown entity", "<PARAMETERS a=\"&nbsp;\"/>" },
        { "text content", "<PARAMETERS><PARAM id=\"width\" value=\"1\">text</PARAM></PARAMETERS>" },
        { "control character in a name", "<PARAMETERS a\x17" "b=\"1\"/>" },
        // A negative size in a binary value made the framework ask for 2^64 bytes.
        { "binary value", "<PARAMETERS base64:value=\"-1.AAAA\"/>" },
        { "name beyond ASCII", "<\xd8\x8bhresh a=\"1\"/>" },
        { "empty", "" },
    };

    for (const auto& [what, bytes] : cases)
        EXPECT_EQ (parseBytes (bytes), nullptr) << what;
}

TEST (SafeXmlReader, BinaryWrapperFollowsTheFrameworksFraming)
{
    const std::string xml = "<PARAMETERS/>";
    juce::MemoryBlock block ("VC2!", 4);
    const auto length = (juce::uint32) xml.size();
    block.append (&length, 4);
    block.append (xml.data(), xml.size());
    block.append ("", 1);

    EXPECT_NE (SafeXmlReader::parseBinaryWrapper (block.getData(), (int) block.getSize()), nullptr);
    EXPECT_EQ (SafeXmlReader::parseBinaryWrapper (block.getData(), 8), nullptr);
    EXPECT_EQ (SafeXmlReader::parseBinaryWrapper (nullptr, 100), nullptr);
}
