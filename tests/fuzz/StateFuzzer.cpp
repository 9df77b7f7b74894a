// Feeds arbitrary bytes to setStateInformation, as a host restoring a damaged project would.
#include "FuzzProcessor.h"
#include "presets/SafeXmlReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    auto& p = fuzzing::processor();
    const auto before = fuzzing::stateOf (p);

    const auto xml = SafeXmlReader::parseBinaryWrapper (data, (int) size);
    const bool acceptable = xml != nullptr && juce::ValueTree::fromXml (*xml).isValid();

    p.setStateInformation (data, (int) size);
    const auto after = fuzzing::stateOf (p);

    if (! acceptable)
    {
        if (after != before)
            fuzzing::fail ("a rejected block changed the state");

        return 0;
    }

    // Hosts compare blocks: restoring what was saved must save the same bytes again.
    p.setStateInformation (after.getData(), (int) after.getSize());

    if (fuzzing::stateOf (p) != after)
        fuzzing::fail ("saving after restoring gave other bytes");

    fuzzing::checkParametersAndAudio (p);

    // The A/B slot the block brought: switching to it gives values in range as well.
    p.switchToSlot (SettingsSlots::other (p.slots.getActive()));
    fuzzing::checkParametersAndAudio (p);
    return 0;
}
