#include "QuenfieldRenderer.h"

#include "AudioFileLength.h"
#include "ProgressBar.h"
#include "SignalLevels.h"

#include <cmath>
#include <filesystem>
#include <optional>

namespace
{
std::filesystem::path toPath (const juce::File& file)
{
    return std::filesystem::u8path (file.getFullPathName().toStdString());
}

// True when both name one existing file: through links, "..", another spelling on a file system
// that ignores case, or a hard link.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    return std::filesystem::equivalent (toPath (a), toPath (b), error) && ! error;
}

juce::String channelName (int numChannels)
{
    return numChannels == 1 ? "mono" : "stereo";
}

juce::String bitDepthName (juce::AudioFormat& format, int bits)
{
    // The framework writes 32-bit WAV as floating point (and has no 32-bit integer writer).
    if (bits == 32 && format.getPossibleBitDepths().contains (32))
        return "32-bit float";

    return juce::String (bits) + "-bit";
}

// "input holds 1 non-finite sample (NaN or infinity), treated as silence"
juce::String describeNonFinite (const juce::String& what, juce::int64 count)
{
    return what + " holds " + juce::String (count) + " non-finite sample" + (count == 1 ? "" : "s")
           + " (NaN or infinity), treated as silence";
}

juce::AudioChannelSet channelSet (int numChannels)
{
    return numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

// Brings a block of the file's channels to the channels the chain runs with.
void mapChannels (const juce::AudioBuffer<float>& from, juce::AudioBuffer<float>& to, int numSamples)
{
    const int inputs = from.getNumChannels();
    const int outputs = to.getNumChannels();

    if (inputs == outputs)
    {
        for (int ch = 0; ch < outputs; ++ch)
            to.copyFrom (ch, 0, from, ch, 0, numSamples);
    }
    else if (inputs == 1)
    {
        for (int ch = 0; ch < outputs; ++ch)
            to.copyFrom (ch, 0, from, 0, 0, numSamples);
    }
    else
    {
        to.copyFrom (0, 0, from, 0, 0, numSamples);
        to.addFrom (0, 0, from, 1, 0, numSamples);
        to.applyGain (0, 0, numSamples, 0.5f);
    }
}
} // namespace

struct QuenfieldRenderer::Job
{
    juce::File input, output;
    juce::AudioFormat* outputFormat = nullptr;
    int inputBits = 0;
    int outputBits = 0;
    int numChannels = 0;   // what the chain runs with and the output holds
};

QuenfieldRenderer::QuenfieldRenderer (const RenderOptions& o, std::ostream& outStream, std::ostream& errStream,
                                      bool terminal)
    : options (o), renderSettings (o), out (outStream), err (errStream), outputIsTerminal (terminal)
{
    formats.registerBasicFormats();
}

QuenfieldRenderer::~QuenfieldRenderer() = default;

int QuenfieldRenderer::run()
{
    const auto fail = [this] (const juce::Result& result)
    {
        err << "quenfield-render: error: " << result.getErrorMessage() << std::endl;
        return 1;
    };

    // The first processor checks every setting before anything is written, and is the one whose
    // state --save-state writes.
    juce::StringArray warnings;
    auto result = juce::Result::ok();
    auto processor = createProcessor (&warnings, result);

    if (result.failed())
        return fail (result);

    for (const auto& warning : warnings)
        err << "quenfield-render: warning: " << warning << std::endl;

    if (options.listPresets || options.listParameters)
    {
        if (options.listPresets)
            listPresets (*processor);

        if (options.listParameters)
            listParameters();

        return 0;
    }

    std::vector<Job> jobs;

    if (const auto planned = planJobs (jobs); planned.failed())
        return fail (planned);

    if (options.saveStateFile != juce::File())
        if (const auto saved = saveState (*processor); saved.failed())
            return fail (saved);

    processor.reset();

    for (auto& job : jobs)
        if (const auto rendered = render (job); rendered.failed())
            return fail (rendered);

    return 0;
}

std::unique_ptr<QuenfieldAudioProcessor> QuenfieldRenderer::createProcessor (juce::StringArray* warnings,
                                                                             juce::Result& result) const
{
    auto processor = std::make_unique<QuenfieldAudioProcessor>();
    result = renderSettings.applyTo (*processor, warnings);
    return processor;
}

juce::Result QuenfieldRenderer::planJobs (std::vector<Job>& jobs)
{
    const bool toFolder = options.inputs.size() > 1 || options.outputIsFolder || options.output.isDirectory();
    juce::StringArray warnings;

    for (const auto& input : options.inputs)
    {
        Job job;
        job.input = input;

        if (input.isDirectory())
            return juce::Result::fail ("cannot read " + describe (input) + ": it is a folder");

        if (! input.existsAsFile())
            return juce::Result::fail ("cannot read " + describe (input) + ": no such file");

        // Opened to be checked, and closed again: a folder of a thousand recordings must not hold
        // a thousand files open.
        const auto reader = openReader (input);

        if (reader == nullptr)
            return juce::Result::fail ("cannot read " + describe (input) + ": not a " + readableFormats()
                                       + " file, or damaged");

        if (reader->numChannels > 2)
            return juce::Result::fail (describe (input) + " has " + juce::String (reader->numChannels)
                                       + " channels; only mono and stereo files can be rendered");

        // A file cut short is refused rather than rendered as far as it goes: an output that
        // looks whole but ends early (or, as the framework reads it, ends in silence) is easily
        // taken for the real thing, most of all in a batch; the user decides what to do with it.
        if (const auto length = measureLength (input, *reader); length.isCutShort())
            return juce::Result::fail ("cannot render " + describe (input) + ": the file is cut short; its header promises "
                                       + describeLength (length.promised, reader->sampleRate) + " but it holds "
                                       + describeLength (length.held, reader->sampleRate));

        job.inputBits = (int) reader->bitsPerSample;
        job.numChannels = options.numChannels != 0 ? options.numChannels : (int) reader->numChannels;
        job.output = toFolder ? options.output.getChildFile (input.getFileName()) : options.output;
        job.outputFormat = formats.findFormatForFileExtension (job.output.getFileExtension());

        if (job.outputFormat == nullptr)
            return juce::Result::fail ("cannot write " + describe (job.output) + ": the output must end in "
                                       + formats.getWildcardForAllFormats().replace ("*", "").replace (";", ", "));

        if (job.output.isDirectory())
            return juce::Result::fail ("cannot write " + describe (job.output) + ": it is a folder");

        for (const auto& other : options.inputs)
            if (isSameFile (job.output, other))
                return juce::Result::fail ("the output " + describe (job.output) + " would overwrite the input "
                                           + describe (other));

        for (const auto& earlier : jobs)
            if (earlier.output == job.output)
                return juce::Result::fail (describe (earlier.input) + " and " + describe (input)
                                           + " would both be written to " + describe (job.output));

        if (const auto chosen = chooseBitDepth (job, warnings); chosen.failed())
            return chosen;

        jobs.push_back (std::move (job));
    }

    if (options.saveStateFile != juce::File())
    {
        for (const auto& input : options.inputs)
            if (isSameFile (options.saveStateFile, input))
                return juce::Result::fail ("the state file " + describe (options.saveStateFile)
                                           + " would overwrite the input " + describe (input));

        for (const auto& job : jobs)
            if (job.output == options.saveStateFile)
                return juce::Result::fail ("the state file and an output are both " + describe (job.output));
    }

    if (toFolder && ! jobs.empty() && ! options.output.isDirectory())
        if (const auto created = options.output.createDirectory(); created.failed())
            return juce::Result::fail ("cannot create the folder " + describe (options.output) + ": "
                                       + created.getErrorMessage());

    for (const auto& warning : warnings)
        err << "quenfield-render: warning: " << warning << std::endl;

    return juce::Result::ok();
}

juce::Result QuenfieldRenderer::chooseBitDepth (Job& job, juce::StringArray& warnings) const
{
    auto& format = *job.outputFormat;
    const auto possible = format.getPossibleBitDepths();
    const int inputBits = job.inputBits;

    if (options.bitsPerSample != 0)
    {
        if (! possible.contains (options.bitsPerSample))
        {
            juce::StringArray depths;
            for (auto bits : possible)
                depths.add (juce::String (bits));

            return juce::Result::fail (format.getFormatName() + " output cannot have " + juce::String (options.bitsPerSample)
                                       + " bits per sample; it can have " + depths.joinIntoString (", "));
        }

        job.outputBits = options.bitsPerSample;
        return juce::Result::ok();
    }

    if (possible.contains (inputBits))
    {
        job.outputBits = inputBits;
        return juce::Result::ok();
    }

    // The nearest depth that loses nothing, or else the deepest there is.
    job.outputBits = possible.getLast();

    for (auto bits : possible)
        if (bits >= inputBits)
        {
            job.outputBits = bits;
            break;
        }

    warnings.add (describe (job.input) + " has " + juce::String (inputBits) + "-bit samples, which "
                  + format.getFormatName() + " cannot hold: " + describe (job.output) + " gets "
                  + bitDepthName (format, job.outputBits) + " samples");
    return juce::Result::ok();
}

juce::Result QuenfieldRenderer::saveState (QuenfieldAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::TemporaryFile temporary (options.saveStateFile, juce::TemporaryFile::useHiddenFile);

    if (! temporary.getFile().replaceWithData (state.getData(), state.getSize())
        || ! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write the state file " + describe (options.saveStateFile));

    out << "saved the state to " << describe (options.saveStateFile) << std::endl;
    return juce::Result::ok();
}

std::unique_ptr<juce::AudioFormatReader> QuenfieldRenderer::openReader (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels < 1 || reader->bitsPerSample < 1)
        return {};

    return reader;
}

AudioFileLength QuenfieldRenderer::measureLength (const juce::File& file, const juce::AudioFormatReader& reader)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (auto* format = formats.getKnownFormat (i); format->getFormatName() == reader.getFormatName())
            return AudioFileLength::measure (file, *format, reader.lengthInSamples);

    return { reader.lengthInSamples, reader.lengthInSamples };
}

juce::String QuenfieldRenderer::describeLength (juce::int64 frames, double sampleRate)
{
    return juce::String ((double) frames / sampleRate, 2) + " s (" + juce::String (frames) + " samples)";
}

juce::Result QuenfieldRenderer::render (const Job& job)
{
    const auto opened = openReader (job.input);

    if (opened == nullptr || (int) opened->numChannels > 2)
        return juce::Result::fail ("cannot read " + describe (job.input) + " any more");

    auto& reader = *opened;
    const double sampleRate = reader.sampleRate;
    const int blockSize = options.blockSize;
    const int fileChannels = (int) reader.numChannels;
    const int chainChannels = job.numChannels;

    auto result = juce::Result::ok();
    auto processor = createProcessor (nullptr, result);

    if (result.failed())
        return result;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet (chainChannels));
    layout.outputBuses.add (channelSet (chainChannels));

    if (! processor->setBusesLayout (layout))
        return juce::Result::fail ("the processor refused " + channelName (chainChannels) + " audio");

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    // Written under another name beside the target, which it replaces only once it is complete:
    // whatever happens, no partial file is left behind.
    juce::TemporaryFile temporary (job.output, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (stream->failedToOpen())
        return juce::Result::fail ("cannot write " + describe (job.output) + ": " + stream->getStatus().getErrorMessage());

    std::unique_ptr<juce::AudioFormatWriter> writer (
        job.outputFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) chainChannels, job.outputBits, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + describe (job.output) + " as " + job.outputFormat->getFormatName()
                                   + " at " + juce::String (sampleRate) + " Hz, " + channelName (chainChannels) + ", "
                                   + bitDepthName (*job.outputFormat, job.outputBits));

    stream.release();   // the writer owns it now

    const juce::int64 inputLength = reader.lengthInSamples;
    const juce::int64 tailLength = options.renderTail
                                       ? (juce::int64) std::ceil (processor->getTailLengthSeconds() * sampleRate)
                                       : 0;
    const juce::int64 total = inputLength + tailLength;

    std::optional<ProgressBar> progress;

    if (outputIsTerminal && (double) total > progressBarMinimumSeconds * sampleRate)
        progress.emplace (out, job.input.getFileName(), total);

    juce::AudioBuffer<float> fileBlock (fileChannels, blockSize), chainBlock (chainChannels, blockSize);
    juce::MidiBuffer midi;
    SignalLevels inputLevels, outputLevels;

    for (juce::int64 position = 0; position < total; position += blockSize)
    {
        if (isCancelled())
            return juce::Result::fail ("cancelled; " + describe (job.output) + " was not written");

        const int length = (int) juce::jmin ((juce::int64) blockSize, total - position);
        const int fromFile = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, inputLength - position);

        // The chain sees exactly `length` samples: a short last block stays short.
        fileBlock.setSize (fileChannels, length, false, false, true);
        chainBlock.setSize (chainChannels, length, false, false, true);
        fileBlock.clear();

        if (fromFile > 0)
        {
            if (! reader.read (&fileBlock, 0, fromFile, position, true, true))
                return juce::Result::fail ("cannot read " + describe (job.input) + " at sample " + juce::String (position));

            // A NaN or an infinity is no sound: the chain gets silence in its place, and the
            // summary says how many there were.
            inputLevels.add (fileBlock, fromFile);
            SignalLevels::silenceNonFinite (fileBlock, fromFile);
        }

        mapChannels (fileBlock, chainBlock, length);
        processor->processBlock (chainBlock, midi);
        outputLevels.add (chainBlock, length);
        SignalLevels::silenceNonFinite (chainBlock, length);

        if (! writer->writeFromAudioSampleBuffer (chainBlock, 0, length))
            return juce::Result::fail ("cannot write " + describe (job.output) + " (is the disk full?)");

        if (progress)
            progress->update (position + length);
    }

    writer.reset();   // finishes the file's header
    progress.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the finished file into place as " + describe (job.output));

    auto& format = *job.outputFormat;
    out << describe (job.input) << " -> " << describe (job.output) << ": " << juce::String (sampleRate, 0) << " Hz, "
        << channelName (chainChannels) << ", " << bitDepthName (format, job.outputBits) << ", "
        << juce::String ((double) inputLength / sampleRate, 2) << " s";

    if (tailLength > 0)
        out << " + " << juce::String ((double) tailLength / sampleRate, 2) << " s tail";

    out << "\n  input   peak " << SignalLevels::toDecibelText (inputLevels.getPeak())
        << ", RMS " << SignalLevels::toDecibelText (inputLevels.getRms());

    if (const auto bad = inputLevels.getNonFiniteCount(); bad > 0)
        out << "; " << describeNonFinite ("input", bad);

    out << "\n  output  peak " << SignalLevels::toDecibelText (outputLevels.getPeak())
        << ", RMS " << SignalLevels::toDecibelText (outputLevels.getRms()) << std::endl;

    if (const auto bad = outputLevels.getNonFiniteCount(); bad > 0)
        err << "quenfield-render: warning: " << describe (job.output) << ": the chain's " << describeNonFinite ("output", bad)
            << std::endl;

    if (outputLevels.getPeak() > 1.0f && ! (job.outputBits == 32 && format.getPossibleBitDepths().contains (32)))
        err << "quenfield-render: warning: " << describe (job.output) << " was clipped: the chain's output peaks above 0 dBFS"
            << std::endl;

    return juce::Result::ok();
}

void QuenfieldRenderer::listPresets (QuenfieldAudioProcessor& processor)
{
    out << "Factory presets:\n";

    for (const auto& name : QuenfieldAudioProcessor::getFactoryPresetNames())
        out << "  " << name << "\n";

    const auto user = processor.getUserPresetNames();
    out << "User presets (" << processor.presetManager.getPresetsFolder().getFullPathName() << "):\n";

    if (user.isEmpty())
        out << "  none\n";

    for (const auto& name : user)
        out << "  " << name << "\n";

    out << std::flush;
}

void QuenfieldRenderer::listParameters()
{
    for (const auto& p : Parameters::table)
    {
        const auto rangeText = RenderSettings::formatNumber (p.start, 2) + " to " + RenderSettings::formatNumber (p.end, 2);
        const auto defaultText = RenderSettings::formatNumber (p.defaultValue, 2);

        out << juce::String (p.id).paddedRight (' ', 17) << rangeText.paddedRight (' ', 16)
            << ("default " + defaultText).paddedRight (' ', 15) << p.name << "\n";
    }

    out << std::flush;
}

juce::String QuenfieldRenderer::describe (const juce::File& file) const
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return file.isAChildOf (cwd) ? file.getRelativePathFrom (cwd) : file.getFullPathName();
}

juce::String QuenfieldRenderer::readableFormats() const
{
    juce::StringArray names;

    for (auto* format : formats)
        names.add (format->getFormatName().upToFirstOccurrenceOf (" ", false, false));

    return names.joinIntoString (", ");
}
