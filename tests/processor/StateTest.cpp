// The state block the host keeps in its project.
#include <gtest/gtest.h>

#include "ProcessorTestHelpers.h"
#include <map>

using namespace testhelpers;

namespace
{
// Each call returns a new block holding whatever getStateInformation writes, so two saves can be
// compared byte for byte with ==.
juce::MemoryBlock saveState (QuenfieldAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Builds a block in the layout the first test checks for a save: the four bytes "VC2!", a 4-byte
// length in host byte order, the UTF-8 XML bytes, then one zero byte. For example, "<A/>" gives 4
// + 4 + 4 + 1 = 13 bytes with a length field of 4.
juce::MemoryBlock wrap (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto utf8 = xmlText.toUTF8();
    // strlen counts UTF-8 bytes, not characters, so any text with multibyte characters still gets
    // the byte length the header needs.
    const auto length = (juce::uint32) std::strlen (utf8);
    block.append ("VC2!", 4);
    block.append (&length, 4);
    block.append (utf8, length);
    // The empty literal's own terminator supplies the trailing zero byte, which makes the block
    // size the length plus 9.
    block.append ("", 1);
    return block;
}

void restore (QuenfieldAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Skips the 8-byte header and drops the trailing zero, taking size - 9 bytes. This assumes a block
// of at least 9 bytes, which the first test asserts before calling it.
juce::String xmlOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}
} // namespace

TEST (State, FreshBlockCarriesDefaultsAndAnEmptyRecord)
{
    QuenfieldAudioProcessor p;
    const auto block = saveState (p);

    // More than 9 bytes means at least one XML byte sits between the 8-byte header and the final
    // zero.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    juce::uint32 length;
    // memcpy reads the length field at offset 4, which need not be aligned for a uint32.
    std::memcpy (&length, static_cast<const char*> (block.getData()) + 4, 4);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    const auto xml = juce::parseXML (xmlOf (block));
    ASSERT_NE (xml, nullptr);
    // The saved XML is a single line: the declaration, one space, then the root element.
    EXPECT_TRUE (xmlOf (block).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS"));
    EXPECT_FALSE (xmlOf (block).containsChar ('\n'));
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getStringAttribute ("uiCurrentPresetName"), "Presets");
    EXPECT_EQ (xml->getStringAttribute ("uiCurrentPresetIsUser"), "0");
    EXPECT_EQ (xml->getStringAttribute ("uiCurrentPresetModified"), "0");
    // The 25 children are then checked one by one: each must carry the live value for its id.
    EXPECT_EQ (xml->getNumChildElements(), 25);

    for (auto* param : xml->getChildIterator())
        EXPECT_FLOAT_EQ ((float) param->getDoubleAttribute ("value"), p.getParameterValue (param->getStringAttribute ("id")));

    // The live tree never receives the record from a save.
    EXPECT_FALSE (p.apvts.state.hasProperty ("uiCurrentPresetName"));
}

TEST (State, RoundTripRestoresEveryValueAndTheRecordExactly)
{
    QuenfieldAudioProcessor source;
    source.presets.loadFactoryPreset ("Warm");
    setParams (source, { { "inputGain", -12.34f }, { "compBypass", 1.0f }, { "hpfFreq", 123.45f } });
    const auto block = saveState (source);

    QuenfieldAudioProcessor target;
    target.presets.loadFactoryPreset ("Rap");
    // Gives the target a different preset and record, so the restore has to overwrite both and
    // cannot pass by coincidence.
    target.presets.setCurrentPreset ("Mine", true, false);
    restore (target, block);

    for (const auto& p : Parameters::table)
        EXPECT_EQ (target.getParameterValue (p.id), source.getParameterValue (p.id)) << p.id;

    EXPECT_EQ (target.presets.getCurrentPresetName(), "Warm");
    EXPECT_FALSE (target.presets.isCurrentPresetUser());
    EXPECT_TRUE (target.presets.isCurrentPresetModified());
    // After Warm is loaded and then edited, the record reads Warm, a factory preset, modified, and
    // the display name gains " *".
    EXPECT_EQ (target.presets.getCurrentPresetDisplayName(), "Warm *");

    // Hosts and validators compare blocks: saving again gives the same bytes.
    EXPECT_EQ (saveState (target), block);

    // Restoring a block saved while not modified leaves the record not modified.
    source.presets.loadFactoryPreset ("Dark");
    // Dark is freshly loaded and not edited, so its saved record is not modified and the restore
    // must clear the modified flag set above.
    restore (target, saveState (source));
    EXPECT_FALSE (target.presets.isCurrentPresetModified());
}

TEST (State, RejectedBlocksChangeNothing)
{
    QuenfieldAudioProcessor p;
    setParam (p, "width", 150.0f);
    p.presets.setCurrentPreset ("Keep", true, false);
    const auto before = saveState (p);

    // Returns a copy whose bytes 4 to 7, the length field, are overwritten with the given value.
    auto withLength = [] (juce::MemoryBlock block, juce::uint32 length)
    {
        block.copyFrom (&length, 4, 4);
        return block;
    };

    // A valid block that would set width to 20. Every rejected case below is derived from it.
    const auto good = wrap ("<PARAMETERS><PARAM id=\"width\" value=\"20\"/></PARAMETERS>");
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // Each of these must be refused. A later save equal to `before` shows that neither the
    // parameters nor the record moved. 0x80000010 has its top bit set, so it is negative if read
    // as a signed int. Thirty bytes leave only 22 XML bytes, cut before any closing tag. In the
    // last case the PARAM element is never closed.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", withLength (good, 0) },
        { "top bit set", withLength (good, 0x80000010u) },
        { "cut inside the XML", juce::MemoryBlock (good.getData(), 30) },
        { "not XML", wrap ("width=20") },
        { "unparsable XML", wrap ("<PARAMETERS><PARAM id=\"width\" value=\"20\"></PARAMETERS>") },
    };

    // Every case restores into the same processor, so one accepted case would change width and
    // make every later comparison fail.
    for (const auto& [what, block] : cases)
    {
        restore (p, block);
        EXPECT_EQ (saveState (p), before) << what;
    }

    // A length larger than the bytes present uses what is there.
    restore (p, withLength (good, 100000));
    // Width reaching 20 shows that the block with an oversized length was accepted, not refused.
    EXPECT_FLOAT_EQ (p.getParameterValue ("width"), 20.0f);
}

TEST (State, PartialAndForeignBlocksFollowTheParameterTreesRules)
{
    QuenfieldAudioProcessor p;
    setParams (p, { { "width", 150.0f }, { "midGain", 3.0f }, { "lowGain", 2.0f }, { "reverbSize", 70.0f } });
    p.presets.setCurrentPreset ("Keep", true, true);

    // A foreign root tag is still read. The empty preset name resets the record to the default
    // name "Presets", as a factory preset that is not modified (see the checks below).
    restore (p, wrap ("<OTHER uiCurrentPresetName=\"\">"
                      "<PARAM id=\"width\" value=\"40\"/>"
                      "<PARAM id=\"noSuchParameter\" value=\"7\"/>"
                      "<PARAM id=\"midGain\"/>"
                      "<PARAM id=\"lowGain\" value=\"nan\"/>"
                      "</OTHER>"));
    // reverbSize has no entry at all.

    EXPECT_FLOAT_EQ (p.getParameterValue ("width"), 40.0f);   // matched
    // An entry without a value sets the parameter to its default of 0, which differs from an
    // unparsable value.
    EXPECT_FLOAT_EQ (p.getParameterValue ("midGain"), 0.0f);  // no value: the default
    EXPECT_FLOAT_EQ (p.getParameterValue ("lowGain"), 2.0f);  // not a number: kept
    EXPECT_FLOAT_EQ (p.getParameterValue ("reverbSize"), 70.0f); // not mentioned: kept
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Presets");
    EXPECT_FALSE (p.presets.isCurrentPresetUser());
    EXPECT_FALSE (p.presets.isCurrentPresetModified());

    // Out-of-range values are clamped into range; text that is no number at all reads as 0; a number
    // beyond any range there is means nothing.
    setParam (p, "midGain", 3.0f);
    // Expected reads: width 1e30 is clamped to the top of its range, 200; hpfFreq -inf is clamped
    // to the bottom, 20; "abc" gives 0; " +2.5x" gives its leading number, 2.5; and
    // 1e3099999999999 overflows, so reverbSize keeps 70. Both record flags read as true:
    // "-2147483648" is non-zero, and "yes" is accepted as true.
    restore (p, wrap ("<PARAMETERS uiCurrentPresetIsUser=\"-2147483648\" uiCurrentPresetModified=\"yes\">"
                      "<PARAM id=\"width\" value=\"1e30\"/><PARAM id=\"hpfFreq\" value=\"-inf\"/>"
                      "<PARAM id=\"midGain\" value=\"abc\"/><PARAM id=\"lowGain\" value=\" +2.5x\"/>"
                      "<PARAM id=\"reverbSize\" value=\"1e3099999999999\"/></PARAMETERS>"));
    EXPECT_FLOAT_EQ (p.getParameterValue ("width"), 200.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("hpfFreq"), 20.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("midGain"), 0.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("lowGain"), 2.5f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("reverbSize"), 70.0f);
    EXPECT_TRUE (p.presets.isCurrentPresetUser());
    EXPECT_TRUE (p.presets.isCurrentPresetModified());
}

namespace
{
// The values switching to the other slot would bring.
std::map<juce::String, float> otherSlotOf (QuenfieldAudioProcessor& p)
{
    // Switching to the other slot and back changes the live parameters for a moment. The result is
    // correct only if switching back restores the active slot's values exactly.
    const auto active = p.slots.getActive();
    p.switchToSlot (SettingsSlots::other (active));

    // Keyed by parameter id, so the maps of two processors compare with ==.
    std::map<juce::String, float> values;
    for (const auto& row : Parameters::table)
        values[row.id] = p.getParameterValue (row.id);

    p.switchToSlot (active);
    return values;
}
} // namespace

TEST (State, BothABSlotsRoundTripAndAStateWithoutThemLoadsAsBefore)
{
    QuenfieldAudioProcessor source;
    source.presets.loadFactoryPreset ("Warm");
    // B becomes active before the edits, so they land in B while A keeps Warm unchanged.
    source.switchToSlot (SettingsSlots::Slot::b);
    setParams (source, { { "hpfFreq", 123.45f }, { "spaceBypass", 1.0f } });
    const auto block = saveState (source);

    QuenfieldAudioProcessor target;
    restore (target, block);

    EXPECT_EQ (target.slots.getActive(), SettingsSlots::Slot::b);
    for (const auto& p : Parameters::table)
        EXPECT_EQ (target.getParameterValue (p.id), source.getParameterValue (p.id)) << p.id;
    EXPECT_EQ (otherSlotOf (target), otherSlotOf (source));
    // Resaving the restored state must give the same bytes, including the inactive slot.
    EXPECT_EQ (saveState (target), block);

    // The parameters' own tree never keeps the slots: a user preset saved from it carries none.
    EXPECT_FALSE (target.apvts.copyState().getChildWithName (SettingsSlots::elementType).isValid());

    // A state saved before there were slots: the parameters and the record as before, A active and
    // B a copy of what was loaded. Such a state is also what a plug-in that never used B saves.
    QuenfieldAudioProcessor old;
    old.presets.loadFactoryPreset ("Rap");
    const auto oldBlock = saveState (old);
    EXPECT_FALSE (xmlOf (oldBlock).contains (SettingsSlots::elementType));

    // The target currently has B active; restoring a block without slots must set A as the active
    // slot again.
    restore (target, oldBlock);
    EXPECT_EQ (target.slots.getActive(), SettingsSlots::Slot::a);
    EXPECT_EQ (saveState (target), oldBlock);
    EXPECT_EQ (target.presets.getCurrentPresetDisplayName(), "Rap");
    target.switchToSlot (SettingsSlots::Slot::b);
    // B begins as a copy of the loaded values, so Rap's compRatio of 6 shows up there.
    EXPECT_FLOAT_EQ (target.getParameterValue ("compRatio"), 6.0f);
}

TEST (State, ADamagedABSlotLoadsWhatIsValidClamped)
{
    // These top-level values are shared by every case: midGain 2, lowGain 1, hpfFreq 100, width
    // 100.
    const juce::String parameters = "<PARAM id=\"midGain\" value=\"2\"/><PARAM id=\"lowGain\" value=\"1\"/>"
                                    "<PARAM id=\"hpfFreq\" value=\"100\"/><PARAM id=\"width\" value=\"100\"/>";

    struct Case
    {
        const char* what;
        const char* slot;
        SettingsSlots::Slot active;
        std::map<juce::String, float> other;   // the other slot's values; any not listed: as loaded
    };

    // Expected reads in the slot: midGain 1e30 is clamped to 18, -inf to hpfFreq's floor of 20,
    // and compBypass 7 to 1. An overflowing width and a nan lowGain keep the loaded values. "
    // 12.345x" is expected within 1e-4 of 12.35, so it is rounded on load. The lowercase "b" is
    // not a slot name, so A stays active. The OTHER element still counts by its id. A slot entry
    // without a value keeps the loaded value, unlike a top-level entry, which falls back to the
    // default.
    const Case cases[] = {
        { "a few entries", "<ABSLOT active=\"B\"><PARAM id=\"midGain\" value=\"-4\"/></ABSLOT>",
          SettingsSlots::Slot::b, { { "midGain", -4.0f }, { "lowGain", 1.0f } } },
        { "out of range and odd numbers",
          "<ABSLOT active=\"A\"><PARAM id=\"midGain\" value=\"1e30\"/><PARAM id=\"hpfFreq\" value=\"-inf\"/>"
          "<PARAM id=\"width\" value=\"1e3099999999999\"/><PARAM id=\"lowGain\" value=\"nan\"/>"
          "<PARAM id=\"reverbMix\" value=\" 12.345x\"/><PARAM id=\"compBypass\" value=\"7\"/></ABSLOT>",
          SettingsSlots::Slot::a, { { "midGain", 18.0f }, { "hpfFreq", 20.0f }, { "width", 100.0f }, { "lowGain", 1.0f },
                                    { "reverbMix", 12.35f }, { "compBypass", 1.0f } } },
        { "unknown entries, no values, another active name",
          "<ABSLOT active=\"b\"><PARAM id=\"noSuch\" value=\"3\"/><PARAM id=\"midGain\"/><OTHER id=\"lowGain\" value=\"-3\"/>"
          "<PARAM value=\"5\"/></ABSLOT>",
          SettingsSlots::Slot::a, { { "midGain", 2.0f }, { "lowGain", -3.0f } } },
        { "two slots: the first counts, and the last entry of an ID",
          "<ABSLOT active=\"B\"><PARAM id=\"midGain\" value=\"-1\"/><PARAM id=\"midGain\" value=\"-2\"/></ABSLOT>"
          "<ABSLOT active=\"A\"><PARAM id=\"midGain\" value=\"9\"/></ABSLOT>",
          SettingsSlots::Slot::b, { { "midGain", -2.0f } } },
        { "an empty slot", "<ABSLOT/>", SettingsSlots::Slot::a, {} },
    };

    // A fresh processor for each case, so one case's slots cannot leak into the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QuenfieldAudioProcessor p;
        // The slot element sits inside the root, after the parameter entries.
        restore (p, wrap ("<PARAMETERS>" + parameters + c.slot + "</PARAMETERS>"));

        // The parameters load exactly as without the slot.
        EXPECT_FLOAT_EQ (p.getParameterValue ("midGain"), 2.0f);
        EXPECT_FLOAT_EQ (p.getParameterValue ("hpfFreq"), 100.0f);
        EXPECT_EQ (p.slots.getActive(), c.active);

        const auto other = otherSlotOf (p);
        for (const auto& row : Parameters::table)
        {
            const auto listed = c.other.find (row.id);
            // Any id a case does not list is expected to equal the active value, because the other
            // slot starts as a copy of what was loaded.
            const auto expected = listed != c.other.end() ? listed->second : p.getParameterValue (row.id);
            EXPECT_NEAR (other.at (row.id), expected, 1.0e-4f) << row.id;
        }

        // Even a damaged slot element must never be copied into the live parameter tree.
        EXPECT_FALSE (p.apvts.state.getChildWithName (SettingsSlots::elementType).isValid());
    }
}
