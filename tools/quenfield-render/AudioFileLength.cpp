#include "AudioFileLength.h"

#include "Mp3Frames.h"
#include "OggPages.h"

#if JUCE_USE_FLAC
 #include <FLAC/stream_decoder.h>
#endif

namespace
{
#if JUCE_USE_FLAC
// libFLAC says where the frames stop decoding: the frames a truncated file lacks, or the last one
// it holds only in part, fail. (The framework's reader turns those into silence.)
juce::int64 decodableFlacFrames (const juce::File& file, juce::int64 promised)
{
    struct Count
    {
        juce::int64 frames = 0;
    };

    auto* decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
        return promised;

    const auto onWrite = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* data)
    {
        static_cast<Count*> (data)->frames += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto onError = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

    Count count;
    juce::int64 held = promised;

    if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), onWrite, nullptr, onError, &count)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        // Usually the last promised sample decodes, and then all before it is there: one seek
        // instead of decoding the whole file.
        if (! FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) (promised - 1)))
        {
            FLAC__stream_decoder_reset (decoder);
            count.frames = 0;
            FLAC__stream_decoder_process_until_end_of_stream (decoder);
            held = juce::jmin (promised, count.frames);
        }
    }

    FLAC__stream_decoder_delete (decoder);
    return held;
}
#endif

#if JUCE_USE_MP3AUDIOFORMAT
// The framework's MP3 reader takes its length from the encoder's header where there is one, and
// stops with an error where the frames stop decoding; frame by frame, so that the count is exact.
juce::int64 decodableMp3Frames (const juce::File& file, juce::AudioFormat& format, juce::int64 promised)
{
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return 0;

    constexpr int framesPerBlock = 1152;
    juce::AudioBuffer<float> block ((int) reader->numChannels, framesPerBlock);
    juce::int64 held = 0;

    while (held < promised)
    {
        const int length = (int) juce::jmin ((juce::int64) framesPerBlock, promised - held);

        if (! reader->read (&block, 0, length, held, true, true))
            break;

        held += length;
    }

    return held;
}
#endif
} // namespace

AudioFileLength AudioFileLength::measure (const juce::File& file, juce::AudioFormat& format, juce::int64 promised)
{
    AudioFileLength length;
    length.promised = length.held = juce::jmax ((juce::int64) 0, promised);

   #if JUCE_USE_OGGVORBIS
    // Also when no audio page is left: the reader then says the file is empty.
    if (dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr)
        length.damage = OggPages::findDamage (file);
   #endif

    if (length.promised == 0)
        return length;

    // WAV and AIFF keep their samples uncompressed in one chunk: mapping the whole chunk maps only
    // the part of it that the file holds. Nothing is read.
    if (std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped { format.createMemoryMappedReader (file) })
    {
        length.held = mapped->mapEntireFile() ? juce::jmin (length.promised, mapped->getMappedSection().getEnd()) : 0;
        return length;
    }

   #if JUCE_USE_FLAC
    if (dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr)
    {
        length.held = decodableFlacFrames (file, length.promised);
        length.decoded = true;
    }
   #endif

   #if JUCE_USE_MP3AUDIOFORMAT
    if (dynamic_cast<juce::MP3AudioFormat*> (&format) != nullptr)
    {
        // The framework counts 1152 samples to every frame, which is what MPEG-1 Layer III frames
        // hold (32 to 48 kHz); the MPEG-2 and 2.5 ones of the lower rates hold 576.
        if (std::unique_ptr<juce::AudioFormatReader> reader { format.createReaderFor (file.createInputStream().release(), true) };
            reader != nullptr && reader->sampleRate < 32000.0)
            length.promised /= 2;

        length.held = decodableMp3Frames (file, format, length.promised);
        length.decoded = true;

        if (const auto frames = Mp3Frames::walk (file); frames.readable && frames.strayBytes > 0)
            length.doubt = "may be damaged: " + juce::String (frames.strayBytes)
                           + " of its bytes lie between its MP3 frames, which the decoder skips";
        else if (frames.readable && frames.lastFrameCut)
            length.doubt = "may be cut short: it ends inside an MP3 frame";
    }
   #endif


    return length;
}
