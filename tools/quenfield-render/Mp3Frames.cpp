#include "Mp3Frames.h"

#include <cstring>

namespace
{
using Bytes = const unsigned char*;

// The length in bytes of the frame whose header starts at `p`, or 0 when that is no frame header
// (or a free-format one, whose length no header gives).
int frameLength (Bytes p)
{
    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0)
        return 0;

    const int version = (p[1] >> 3) & 3;   // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    const int layer = (p[1] >> 1) & 3;     // 1: III, 2: II, 3: I
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;

    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;

    static constexpr int bitrates[5][15] = {
        { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },   // MPEG 1, layer I
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },      // MPEG 1, layer II
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },       // MPEG 1, layer III
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },      // MPEG 2 and 2.5, layer I
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },           // MPEG 2 and 2.5, layers II and III
    };
    static constexpr int rates[4][3] = { { 11025, 12000, 8000 }, {}, { 22050, 24000, 16000 }, { 44100, 48000, 32000 } };

    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const int bitrate = bitrates[table][bitrateIndex] * 1000;
    const int rate = rates[version][rateIndex];

    if (layer == 3)
        return (12 * bitrate / rate + padding) * 4;

    // Layer III of MPEG 2 and 2.5 has half as many samples to a frame.
    const int factor = (layer == 1 && ! mpeg1) ? 72 : 144;
    return factor * bitrate / rate + padding;
}

juce::int64 readLittleEndian32 (Bytes p)
{
    return (juce::int64) p[0] | ((juce::int64) p[1] << 8) | ((juce::int64) p[2] << 16) | ((juce::int64) p[3] << 24);
}
} // namespace

Mp3Frames::Walk Mp3Frames::walk (const juce::File& file)
{
    Walk result;
    juce::MemoryBlock block;

    if (! file.loadFileAsData (block))
    {
        result.readable = false;
        return result;
    }

    const auto* data = static_cast<Bytes> (block.getData());
    juce::int64 end = (juce::int64) block.getSize();
    juce::int64 position = 0;

    // Tags: ID3v2 at the start, ID3v1 and APEv2 at the end.
    if (end >= 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3')
        position = 10 + (((juce::int64) data[6] << 21) | ((juce::int64) data[7] << 14) | ((juce::int64) data[8] << 7) | data[9])
                   + ((data[5] & 0x10) != 0 ? 10 : 0);

    if (end >= 128 && std::memcmp (data + end - 128, "TAG", 3) == 0)
        end -= 128;

    if (end >= 32 && std::memcmp (data + end - 32, "APETAGEX", 8) == 0)
    {
        const bool hasHeader = (data[end - 32 + 23] & 0x80) != 0;
        end -= readLittleEndian32 (data + end - 32 + 12) + (hasHeader ? 32 : 0);
    }

    while (position + 4 <= end)
    {
        if (const int length = frameLength (data + position); length > 0)
        {
            if (position + length > end)
            {
                result.lastFrameCut = true;
                break;
            }

            ++result.frames;
            position += length;
            continue;
        }

        // Free format: no header says where its frames end.
        if (data[position] == 0xff && (data[position + 1] & 0xe0) == 0xe0 && (data[position + 2] >> 4) == 0)
        {
            result.readable = false;
            return result;
        }

        ++result.strayBytes;
        ++position;
    }

    if (! result.lastFrameCut)
        result.strayBytes += juce::jmax ((juce::int64) 0, end - position);

    result.readable = result.frames > 0;
    return result;
}
