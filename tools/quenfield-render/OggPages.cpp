#include "OggPages.h"

#include <ogg/ogg.h>

#include <cstring>

namespace
{
struct PageScan
{
    juce::int64 skippedBytes = 0;    // within the file: bytes of no valid page
    juce::int64 trailingBytes = 0;   // at its end: the start of a page that is not all there
};

// Calls `onPage` with each whole, valid page of the file in order, and its offset.
template <typename OnPage>
PageScan forEachPage (const juce::MemoryBlock& bytes, OnPage&& onPage)
{
    ogg_sync_state sync;
    ogg_sync_init (&sync);

    auto* buffer = ogg_sync_buffer (&sync, (long) bytes.getSize());
    std::memcpy (buffer, bytes.getData(), bytes.getSize());
    ogg_sync_wrote (&sync, (long) bytes.getSize());

    PageScan scan;
    ogg_page page;
    long offset = 0;

    for (;;)
    {
        const auto result = ogg_sync_pageseek (&sync, &page);

        if (result == 0)
            break;

        if (result < 0)
        {
            scan.skippedBytes += -result;
            offset += -result;
            continue;
        }

        onPage (page, offset);
        offset += result;
    }

    scan.trailingBytes = (juce::int64) bytes.getSize() - offset;
    ogg_sync_clear (&sync);
    return scan;
}
} // namespace

juce::String OggPages::findDamage (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return "it cannot be read";

    int pages = 0;
    bool lastEndsStream = false;

    const auto scan = forEachPage (bytes, [&] (ogg_page& page, long)
    {
        ++pages;
        lastEndsStream = ogg_page_eos (&page) != 0;
    });

    if (pages == 0)
        return "it holds no Ogg pages";

    if (scan.skippedBytes > 0)
        return "the file is damaged: " + juce::String (scan.skippedBytes) + " of its bytes are not part of a valid Ogg page";

    if (scan.trailingBytes > 0 || ! lastEndsStream)
        return "the file is cut short: its last Ogg page does not end the stream";

    return {};
}

bool OggPages::setSerialNumber (const juce::File& file, juce::uint32 serial)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return false;

    auto* data = static_cast<unsigned char*> (bytes.getData());

    // The pages point into libogg's copy: the header is rewritten there and copied back.
    const auto scan = forEachPage (bytes, [&] (ogg_page& page, long offset)
    {
        for (int i = 0; i < 4; ++i)
            page.header[14 + i] = (unsigned char) (serial >> (8 * i));

        ogg_page_checksum_set (&page);
        std::memcpy (data + offset, page.header, (size_t) page.header_len);
    });

    return scan.skippedBytes == 0 && scan.trailingBytes == 0 && file.replaceWithData (bytes.getData(), bytes.getSize());
}
