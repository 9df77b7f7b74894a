/*
 * Turns the command line into a batch of renders. run builds one processor to check every setting,
 * and may list presets or parameters instead; planJobs checks each input and fixes its output
 * path, format and bit depth; saveState may write that processor's state. renderAll then runs up
 * to a set number of renders on threads, each with its own processor made and destroyed on the
 * calling thread. render streams the input through the processor block by block into a hidden
 * temporary file, optionally scaling a floating-point intermediate to a loudness target in a
 * second pass. Summaries print in input order, and an optional JSON report gathers every file's
 * levels, warnings and error.
 */
#include "QuenfieldRenderer.h"

#include "AudioFileLength.h"
#include "LoudnessGain.h"
#include "LoudnessMeter.h"
#include "MeasuringQueue.h"
#include "OggPages.h"
#include "ProgressBar.h"
#include "SignalLevels.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace
{
std::filesystem::path toPath (const juce::File& file)
{
    // JUCE's toStdString gives UTF-8, and u8path reads it as such, so names outside ASCII keep
    // their characters.
    return std::filesystem::u8path (file.getFullPathName().toStdString());
}

// True when both name one existing file: through links, "..", another spelling on a file system
// that ignores case, or a hard link.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    // The error_code overload never throws; when neither path exists, or the check fails, the
    // answer is false, as it is for an output not yet written.
    return std::filesystem::equivalent (toPath (a), toPath (b), error) && ! error;
}

juce::String channelName (int numChannels)
{
    // Any count but 1 is named stereo.
    return numChannels == 1 ? "mono" : "stereo";
}

// The one lossy format written: floating point inside, no bit depth, a quality instead.
bool isOggVorbis (juce::AudioFormat& format)
{
   #if JUCE_USE_OGGVORBIS
    return dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr;
   #else
    juce::ignoreUnused (format);
    return false;
   #endif
}

juce::String bitDepthName (juce::AudioFormat& format, int bits)
{
    if (isOggVorbis (format))
        return "Ogg Vorbis ~" + format.getQualityOptions()[QuenfieldRenderer::oggQualityIndex];

    // The framework writes 32-bit WAV as floating point (and has no 32-bit integer writer).
    if (bits == 32 && format.getPossibleBitDepths().contains (32))
        return "32-bit float";

    // For example, 24 gives "24-bit".
    return juce::String (bits) + "-bit";
}

// "input holds 1 non-finite sample (NaN or infinity), treated as silence"
juce::String describeNonFinite (const juce::String& what, juce::int64 count)
{
    return what + " holds " + juce::String (count) + " non-finite sample" + (count == 1 ? "" : "s")
           + " (NaN or infinity), treated as silence";
}

// Held across every render thread, only around making the temporary files and writers in render.
std::mutex sharedRandomLock;

juce::AudioChannelSet channelSet (int numChannels)
{
    return numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

// Brings a block of the file's channels to the channels the chain runs with.
void mapChannels (const juce::AudioBuffer<float>& from, juce::AudioBuffer<float>& to, int numSamples)
{
    // Equal counts copy channel by channel, a mono file feeds every chain channel, and otherwise
    // the first two channels are averaged into channel 0: 0.8 and 0.4 give 0.6. `to` must hold at
    // least `numSamples` samples.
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

// Filled by checkInput, then planJobs. A job with an error holds only its input, output and error,
// and renderAll starts no thread for it.
struct QuenfieldRenderer::Job
{
    juce::File input, output;
    juce::AudioFormat* outputFormat = nullptr;
    int inputBits = 0;
    int outputBits = 0;
    int numChannels = 0;   // what the chain runs with and the output holds
    // The length the header promises, in sample frames; render reads exactly this many from the
    // file.
    juce::int64 inputLength = 0;
    double sampleRate = 0.0;
    juce::StringArray warnings;   // found while planning
    juce::String error;           // why this input of a batch cannot be rendered; the others still are
    juce::String doubt;           // what its length check could not rule out
};

// One render's result as the calling thread reports it and writeReport reads it.
struct QuenfieldRenderer::Outcome
{
    // Starts failed, so an outcome that render never fills reads as not rendered.
    juce::Result result = juce::Result::fail ("not rendered");
    juce::String summary;          // the lines for `out`
    juce::StringArray warnings;    // while rendering

    // Frames rendered after the input ends, 0 unless the options ask for a tail.
    juce::int64 tailLength = 0;
    juce::int64 chainNonFinite = 0;   // silenced in the chain's output
    SignalLevels inputLevels, outputLevels;
    LoudnessMeter::Figures inputLoudness, outputLoudness;
    // Set only when a loudness target asks for a second pass.
    std::optional<LoudnessGain> gain;
};

QuenfieldRenderer::QuenfieldRenderer (const RenderOptions& o, std::ostream& outStream, std::ostream& errStream,
                                      bool terminal)
    : options (o), renderSettings (o), out (outStream), err (errStream), outputIsTerminal (terminal)
{
    // These formats serve planning on the calling thread only; each render thread registers its
    // own.
    formats.registerBasicFormats();
}

QuenfieldRenderer::~QuenfieldRenderer() = default;

int QuenfieldRenderer::run()
{
    // Prints the error and gives the exit code 1 for `run` to return.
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

    // Listing ends the run here: nothing is planned, saved or rendered.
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

    // Saved only after planJobs has refused a state file that would overwrite an input or an
    // output.
    if (options.saveStateFile != juce::File())
        if (const auto saved = saveState (*processor); saved.failed())
            return fail (saved);

    // Read before the processor goes: renderAll sizes its progress bar with this tail, while each
    // render asks its own processor again.
    tailSeconds = processor->getTailLengthSeconds();
    // Released here so the checking processor is not alive alongside those of the renders.
    processor.reset();

    if (beforeRendering)
        beforeRendering();

    return renderAll (jobs);
}

// The processor is returned even when `result` fails, and the caller must check `result`; render
// jobs pass null warnings so that the settings' warnings, already printed by run, are not
// repeated.
std::unique_ptr<QuenfieldAudioProcessor> QuenfieldRenderer::createProcessor (juce::StringArray* warnings,
                                                                             juce::Result& result) const
{
    auto processor = std::make_unique<QuenfieldAudioProcessor>();
    result = renderSettings.applyTo (*processor, warnings);
    return processor;
}

// Checks run from cheapest to dearest, and the job's fields are filled only when every check
// passes.
juce::Result QuenfieldRenderer::checkInput (Job& job)
{
    const auto& input = job.input;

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

    // Stereo is the widest layout the chain is given, so wider files are refused here rather than
    // downmixed.
    if (reader->numChannels > 2)
        return juce::Result::fail (describe (input) + " has " + juce::String (reader->numChannels)
                                   + " channels; only mono and stereo files can be rendered");

    // A file cut short is refused rather than rendered as far as it goes: an output that
    // looks whole but ends early (or, as the framework reads it, ends in silence) is easily
    // taken for the real thing, most of all in a batch; the user decides what to do with it.
    const auto length = measureLength (input, *reader);

    // For example: "the file is cut short or damaged; its header promises 10.00 s (441000 samples)
    // but only 5.00 s (220500 samples) decode".
    if (length.isCutShort())
        return juce::Result::fail ("cannot render " + describe (input) + (length.decoded ? ": the file is cut short or damaged; "
                                                                                       : ": the file is cut short; ")
                                   + "its header promises " + describeLength (length.promised, reader->sampleRate)
                                   + (length.decoded ? " but only " : " but it holds ")
                                   + describeLength (length.held, reader->sampleRate) + (length.decoded ? " decode" : ""));

    if (length.damage.isNotEmpty())
        return juce::Result::fail ("cannot render " + describe (input) + ": " + length.damage);

    job.doubt = length.doubt;
    job.inputBits = (int) reader->bitsPerSample;
    // The header's length rather than what decodes: a file that gets this far holds all of it.
    job.inputLength = length.promised;
    job.sampleRate = reader->sampleRate;
    job.numChannels = (int) reader->numChannels;
    return juce::Result::ok();
}

// Fills `jobs` in input order. Only an unreadable input in a batch becomes a job's own error; a
// bad output name, a collision or an impossible bit depth stops the whole run before anything is
// written.
juce::Result QuenfieldRenderer::planJobs (std::vector<Job>& jobs)
{
    // Outputs go into a folder when there is more than one input, when the options say so, or when
    // the output already is a folder.
    const bool toFolder = options.inputs.size() > 1 || options.outputIsFolder || options.output.isDirectory();
    juce::StringArray warnings;

    for (const auto& input : options.inputs)
    {
        Job job;
        job.input = input;

        if (auto problem = checkInput (job); problem.failed())
        {
            // One file that cannot be read stops a single render before anything is written; in a
            // batch it is that file's error, and the others are still rendered.
            if (options.inputs.size() == 1)
                return problem;

            // Named only for the report; nothing is written for this job.
            job.output = options.output.getChildFile (input.getFileName());
            job.error = problem.getErrorMessage();
            jobs.push_back (std::move (job));
            continue;
        }

        // Remembered so each job keeps only its own warnings for the report, while all of them
        // print together at the end.
        const int warningsBefore = warnings.size();

        if (job.doubt.isNotEmpty())
            warnings.add (describe (input) + " " + job.doubt);

        // A count of 0 in the options keeps the file's own channel count.
        job.numChannels = options.numChannels != 0 ? options.numChannels : job.numChannels;
        job.output = toFolder ? options.output.getChildFile (input.getFileName()) : options.output;
        job.outputFormat = formats.findFormatForFileExtension (job.output.getFileExtension());

        // The framework writes no MP3: in a folder, an MP3 recording comes out as WAV.
        if (toFolder && job.outputFormat != nullptr && job.outputFormat->getPossibleBitDepths().isEmpty())
        {
            job.output = job.output.withFileExtension ("wav");
            job.outputFormat = formats.findFormatForFileExtension ("wav");
        }

        // The framework reads MP3 but has no writer for it.
        if (job.outputFormat == nullptr || job.outputFormat->getPossibleBitDepths().isEmpty())
            return juce::Result::fail ("cannot write " + describe (job.output) + ": the output must end in "
                                       + writableExtensions());

        if (job.output.isDirectory())
            return juce::Result::fail ("cannot write " + describe (job.output) + ": it is a folder");

        // Checked against every input, not only this one, so one file of a batch cannot replace
        // another before it is read.
        for (const auto& other : options.inputs)
            if (isSameFile (job.output, other))
                return juce::Result::fail ("the output " + describe (job.output) + " would overwrite the input "
                                           + describe (other));

        // Compared by path, and only with jobs that will write; a job with an error writes
        // nothing.
        for (const auto& earlier : jobs)
            if (earlier.error.isEmpty() && earlier.output == job.output)
                return juce::Result::fail (describe (earlier.input) + " and " + describe (input)
                                           + " would both be written to " + describe (job.output));

        if (const auto chosen = chooseBitDepth (job, warnings); chosen.failed())
            return chosen;

        for (int i = warningsBefore; i < warnings.size(); ++i)
            job.warnings.add (warnings[i]);

        jobs.push_back (std::move (job));
    }

    // The state file is written before any render, so it must not land on an input or on an
    // output.
    if (options.saveStateFile != juce::File())
    {
        for (const auto& input : options.inputs)
            if (isSameFile (options.saveStateFile, input))
                return juce::Result::fail ("the state file " + describe (options.saveStateFile)
                                           + " would overwrite the input " + describe (input));

        for (const auto& job : jobs)
            if (job.error.isEmpty() && job.output == options.saveStateFile)
                return juce::Result::fail ("the state file and an output are both " + describe (job.output));
    }

    const bool anyToWrite = std::any_of (jobs.begin(), jobs.end(), [] (const Job& j) { return j.error.isEmpty(); });

    // Created only after every check has passed and only if at least one file will be written.
    if (toFolder && anyToWrite && ! options.output.isDirectory())
        if (const auto created = options.output.createDirectory(); created.failed())
            return juce::Result::fail ("cannot create the folder " + describe (options.output) + ": "
                                       + created.getErrorMessage());

    // Printed only once the plan as a whole has succeeded.
    for (const auto& warning : warnings)
        err << "quenfield-render: warning: " << warning << std::endl;

    return juce::Result::ok();
}

// The options' --bits wins when the format allows it; otherwise the input's depth is kept if the
// format has it, or else the shallowest deeper one is chosen. Relies on `possible` going from
// shallow to deep: with depths 16 and 24, a 20-bit input gets 24, and so does a 32-bit one, each
// with a warning.
juce::Result QuenfieldRenderer::chooseBitDepth (Job& job, juce::StringArray& warnings) const
{
    auto& format = *job.outputFormat;
    const auto possible = format.getPossibleBitDepths();
    const int inputBits = job.inputBits;

    // A lossy encoder's output has no bit depth to choose.
    if (isOggVorbis (format))
    {
        if (options.bitsPerSample != 0)
            return juce::Result::fail (format.getFormatName() + " output has no bit depth to choose: --bits is for WAV, AIFF and FLAC");

        // Only fills the field; the Ogg writer is driven by the quality index instead.
        job.outputBits = possible.getLast();
        return juce::Result::ok();
    }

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

    // The first depth at least as deep as the input; when none is, the deepest set above stays.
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

    // A hidden file beside the target, which replaces it only once the whole state is on disk.
    juce::TemporaryFile temporary (options.saveStateFile, juce::TemporaryFile::useHiddenFile);

    if (! temporary.getFile().replaceWithData (state.getData(), state.getSize())
        || ! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write the state file " + describe (options.saveStateFile));

    out << "saved the state to " << describe (options.saveStateFile) << std::endl;
    return juce::Result::ok();
}

// Also refuses readers whose header gives no rate, channels or bits, so later divisions by the
// sample rate and loops over channels are sound.
std::unique_ptr<juce::AudioFormatReader> QuenfieldRenderer::openReader (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels < 1 || reader->bitsPerSample < 1)
        return {};

    return reader;
}

// Finds the registered format whose name matches the reader's; a reader of some other format is
// trusted as its header says, with both lengths equal and nothing found.
AudioFileLength QuenfieldRenderer::measureLength (const juce::File& file, const juce::AudioFormatReader& reader)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (auto* format = formats.getKnownFormat (i); format->getFormatName() == reader.getFormatName())
            return AudioFileLength::measure (file, *format, reader.lengthInSamples);

    return { reader.lengthInSamples, reader.lengthInSamples, {}, {}, false };
}

// 441000 frames at 44100 Hz gives "10.00 s (441000 samples)".
juce::String QuenfieldRenderer::describeLength (juce::int64 frames, double sampleRate)
{
    return juce::String ((double) frames / sampleRate, 2) + " s (" + juce::String (frames) + " samples)";
}

// Returns the exit code: 1 when any file failed, was cancelled or the report could not be written,
// else 0.
int QuenfieldRenderer::renderAll (const std::vector<Job>& jobs)
{
    const int numJobs = (int) jobs.size();
    // The options' job count or the number of cores, held between 1 and the number of files: 3
    // files on 8 cores run 3 at once.
    const int atOnce = juce::jlimit (1, juce::jmax (1, numJobs),
                                     options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus());

    std::vector<Outcome> outcomes ((size_t) numJobs);
    std::vector<std::unique_ptr<QuenfieldAudioProcessor>> processors ((size_t) numJobs);
    // One slot per job, so no vector ever grows while threads hold references into them.
    std::vector<std::thread> threads ((size_t) numJobs);

    std::mutex mutex;
    std::condition_variable finishedSignal;
    std::vector<int> finished;
    // Added to by every render thread and read here only to move the bar.
    std::atomic<juce::int64> framesDone { 0 };

    // One bar for the whole batch, counted in sample frames (twice over for a second pass).
    const int passes = options.loudnessTarget.has_value() ? 2 : 1;
    juce::int64 totalFrames = 0;
    double totalSeconds = 0.0;

    for (const auto& job : jobs)
    {
        if (job.error.isNotEmpty())
            continue;

        // The tail is estimated from the checking processor: a 2 s tail at 48000 Hz adds 96000
        // frames, counted twice with a loudness target.
        const auto frames = job.inputLength + (options.renderTail ? (juce::int64) std::ceil (tailSeconds * job.sampleRate) : 0);
        totalFrames += frames * passes;
        totalSeconds += (double) frames / job.sampleRate;
    }

    // With fewer files than half the cores, cores would stand idle: each file is measured on one.
    measureAside = numJobs * 2 <= juce::SystemStats::getNumCpus();

    std::optional<ProgressBar> progress;

    // Only on a terminal, and only when the audio to render lasts longer than
    // progressBarMinimumSeconds.
    if (outputIsTerminal && totalSeconds > progressBarMinimumSeconds)
        progress.emplace (out, numJobs == 1 ? jobs.front().input.getFileName() : juce::String (numJobs) + " files", totalFrames);

    int failures = 0;
    int next = 0, running = 0;

    // Reported in the order of the inputs, each as soon as it and those before it are done: the
    // same text as a one-at-a-time run prints.
    std::vector<bool> completed ((size_t) numJobs, false);
    int nextToReport = 0;

    // Runs only on this thread, through complete: a success prints its summary to `out`, then
    // warnings and any error go to `err`.
    const auto report = [&] (int index)
    {
        const auto& outcome = outcomes[(size_t) index];

        if (outcome.result.wasOk())
            out << outcome.summary << std::flush;
        else
            ++failures;

        for (const auto& warning : outcome.warnings)
            err << "quenfield-render: warning: " << warning << std::endl;

        if (outcome.result.failed())
            err << "quenfield-render: error: " << outcome.result.getErrorMessage() << std::endl;
    };

    // The bar is cleared first so the report's lines never share its line; clear resets its
    // percentage, so the next update redraws it. If job 2 finishes before 0 and 1, it waits; when
    // 0 finishes, 0 is reported; when 1 finishes, 1 and 2 are.
    const auto complete = [&] (int index)
    {
        completed[(size_t) index] = true;

        if (progress)
            progress->clear();

        for (; nextToReport < numJobs && completed[(size_t) nextToReport]; ++nextToReport)
            report (nextToReport);
    };

    // Runs while files remain to start or renders are still running.
    while (next < numJobs || running > 0)
    {
        // Processors are made and destroyed here, on the message thread, as a host does; their
        // threads only prepare and run them.
        while (running < atOnce && next < numJobs && ! isCancelled())
        {
            const int index = next++;

            // A job planned with an error completes at once, without a thread or a processor and
            // without counting as running.
            if (jobs[(size_t) index].error.isNotEmpty())
            {
                outcomes[(size_t) index].result = juce::Result::fail (jobs[(size_t) index].error);
                complete (index);
                continue;
            }

            auto result = juce::Result::ok();
            processors[(size_t) index] = createProcessor (nullptr, result);

            if (result.failed())
            {
                outcomes[(size_t) index].result = result;
                complete (index);
                continue;
            }

            ++running;
            // Captures by reference: every vector it touches is sized up front, and its outcome
            // and index are handed back only under the mutex.
            threads[(size_t) index] = std::thread ([&, index]
            {
                auto outcome = render (jobs[(size_t) index], *processors[(size_t) index], framesDone);
                const std::lock_guard<std::mutex> lock (mutex);
                outcomes[(size_t) index] = std::move (outcome);
                finished.push_back (index);
                finishedSignal.notify_one();
            });
        }

        // Also reached when the last jobs were all planned errors, with nothing left to wait for.
        if (running == 0)
            break;   // cancelled before the rest started

        std::vector<int> done;
        {
            std::unique_lock<std::mutex> lock (mutex);
            // Wakes at least every 100 ms so the bar moves even while no file finishes; the
            // predicate covers spurious wakeups and a signal sent before the wait began.
            finishedSignal.wait_for (lock, std::chrono::milliseconds (100), [&] { return ! finished.empty(); });
            // Takes every finished index at once and leaves the shared list empty.
            done.swap (finished);
        }

        for (const int index : done)
        {
            // Joined before the processor is destroyed, so its thread is gone before it is, and
            // destruction happens on this thread.
            threads[(size_t) index].join();
            processors[(size_t) index].reset();
            --running;
            complete (index);
        }

        if (progress)
            progress->update (framesDone.load());
    }

    // Destroying the bar erases its line before the closing messages.
    progress.reset();

    // True only when cancellation stopped the starting loop.
    if (next < numJobs)
    {
        const int notStarted = numJobs - next;
        err << "quenfield-render: error: cancelled; " << notStarted << (notStarted == 1 ? " file was" : " files were")
            << " not rendered" << std::endl;
        // Unstarted files count as failures, and their outcomes say so for the report.
        failures += notStarted;

        for (int i = next; i < numJobs; ++i)
            outcomes[(size_t) i].result = juce::Result::fail ("cancelled; " + describe (jobs[(size_t) i].output) + " was not written");
    }

    // Written even after failures or cancellation; failing to write it makes the exit code 1.
    if (options.reportFile != juce::File())
    {
        if (const auto written = writeReport (jobs, outcomes); written.failed())
        {
            err << "quenfield-render: error: " << written.getErrorMessage() << std::endl;
            return 1;
        }
    }

    return failures > 0 ? 1 : 0;
}

// Opens the input again on this thread, prepares the processor, runs one pass (two with a loudness
// target), then patches Ogg serial numbers and moves the finished file into place. Any failure
// returns early with `temporary` still unmoved; the writers are declared after the temporary
// files, so they are destroyed first and close their files before the TemporaryFile destructors
// delete them.
QuenfieldRenderer::Outcome QuenfieldRenderer::render (const Job& job, QuenfieldAudioProcessor& processor,
                                                      std::atomic<juce::int64>& framesDone) const
{
    Outcome outcome;
    const auto fail = [&outcome] (const juce::String& message)
    {
        outcome.result = juce::Result::fail (message);
        // Moves the outcome out, so warnings gathered so far travel with the failure.
        return std::move (outcome);
    };

    // A manager of its own: the files' formats are not shared between threads.
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> opened (manager.createReaderFor (job.input));

    // Reopened here because the file may have changed since planning checked it.
    if (opened == nullptr || (int) opened->numChannels > 2 || opened->sampleRate <= 0.0)
        return fail ("cannot read " + describe (job.input) + " any more");

    auto* outputFormat = manager.findFormatForFileExtension (job.output.getFileExtension());
    // The thread's own manager must find the format planning chose.
    jassert (outputFormat != nullptr && outputFormat->getFormatName() == job.outputFormat->getFormatName());

    auto& reader = *opened;
    const double sampleRate = reader.sampleRate;
    const int blockSize = options.blockSize;
    const int fileChannels = (int) reader.numChannels;
    const int chainChannels = job.numChannels;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet (chainChannels));
    layout.outputBuses.add (channelSet (chainChannels));

    // The chain runs with the same layout in and out, as chosen by planJobs.
    if (! processor.setBusesLayout (layout))
        return fail ("the processor refused " + channelName (chainChannels) + " audio");

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    // The rate and block size are set before preparing, as a host would.
    processor.prepareToPlay (sampleRate, blockSize);

    // Written under another name beside the target, which it replaces only once it is complete:
    // whatever happens, no partial file is left behind. With a loudness target the chain's output
    // goes to a floating-point file first, which the second pass scales into the output.
    const bool twoPasses = options.loudnessTarget.has_value();
    // Held in optionals so they can be made under the lock below.
    std::optional<juce::TemporaryFile> temporary, chainFile;
    juce::WavAudioFormat wav;

    const auto createWriter = [&] (const juce::File& file, juce::AudioFormat& format, int bits, int quality)
        -> std::unique_ptr<juce::AudioFormatWriter>
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (stream->failedToOpen())
            return {};

        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), sampleRate, (unsigned int) chainChannels, bits, {}, quality));

        if (writer != nullptr)
            stream.release();   // the writer owns it now

        return writer;
    };

    std::unique_ptr<juce::AudioFormatWriter> writer, chainWriter;

    {
        // The framework draws the temporary files' names and the Ogg stream's number from one
        // random generator for the whole program, which is not made for several threads.
        const std::lock_guard<std::mutex> lock (sharedRandomLock);
        temporary.emplace (job.output, juce::TemporaryFile::useHiddenFile);
        // Ogg writers take the quality index; other formats get 0 and rely on the bit depth.
        writer = createWriter (temporary->getFile(), *outputFormat, job.outputBits, isOggVorbis (*outputFormat) ? oggQualityIndex : 0);

        if (twoPasses)
        {
            chainFile.emplace (job.output.withFileExtension ("wav"), juce::TemporaryFile::useHiddenFile);
            // 32-bit WAV is written as floating point, so the intermediate keeps values above 0
            // dBFS until the second pass scales them.
            chainWriter = createWriter (chainFile->getFile(), wav, 32, 0);
        }
    }

    if (writer == nullptr)
        return fail ("cannot write " + describe (job.output) + " as " + outputFormat->getFormatName() + " at "
                     + juce::String (sampleRate) + " Hz, " + channelName (chainChannels) + ", "
                     + bitDepthName (*outputFormat, job.outputBits));

    if (twoPasses && chainWriter == nullptr)
        return fail ("cannot write beside " + describe (job.output) + " (is the disk full?)");

    const juce::int64 inputLength = job.inputLength;
    // Taken from this job's processor and rounded up: a 1.5 s tail at 44100 Hz is 66150 frames.
    const juce::int64 tailLength = options.renderTail ? (juce::int64) std::ceil (processor.getTailLengthSeconds() * sampleRate) : 0;
    const juce::int64 total = inputLength + tailLength;
    outcome.tailLength = tailLength;

    // Allocated for a whole block once; the per-block setSize calls only shrink them, without
    // reallocating.
    juce::AudioBuffer<float> fileBlock (fileChannels, blockSize), chainBlock (chainChannels, blockSize);
    juce::MidiBuffer midi;
    LoudnessMeter inputMeter (fileChannels, sampleRate), outputMeter (chainChannels, sampleRate);
    SignalLevels chainLevels;   // the output's levels unless a second pass scales it
    std::optional<LoudnessMeter> finalMeter;
    MeasuringQueue measuring (measureAside);   // after the meters: it stops before they go

    for (juce::int64 position = 0; position < total; position += blockSize)
    {
        if (isCancelled())
            return fail ("cancelled; " + describe (job.output) + " was not written");

        // With a block of 512, 1000 input frames and a 300-frame tail (1300 in all): at 512, 512
        // frames of which 488 come from the file; at 1024, 276 frames and none from the file.
        const int length = (int) juce::jmin ((juce::int64) blockSize, total - position);
        const int fromFile = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, inputLength - position);

        // The chain sees exactly `length` samples: a short last block stays short.
        fileBlock.setSize (fileChannels, length, false, false, true);
        chainBlock.setSize (chainChannels, length, false, false, true);
        // Cleared so that, in the block where the file ends and in the tail, the chain is fed
        // silence.
        fileBlock.clear();

        if (fromFile > 0)
        {
            // A read that fails here means the file changed or decodes less than planning found.
            if (! reader.read (&fileBlock, 0, fromFile, position, true, true))
                return fail ("cannot read " + describe (job.input) + " at sample " + juce::String (position)
                             + ": the file is cut short or damaged");

            // A NaN or an infinity is no sound: the chain gets silence in its place, and the
            // summary says how many there were.
            outcome.inputLevels.add (fileBlock, fromFile);
            SignalLevels::silenceNonFinite (fileBlock, fromFile);
            measuring.add (inputMeter, fileBlock, fromFile);
        }

        // Mapped over the full length, so the tail reaches the chain as silence in its channels.
        mapChannels (fileBlock, chainBlock, length);
        // Processes in place: afterwards `chainBlock` holds the chain's output.
        processor.processBlock (chainBlock, midi);

        // Counted, and silenced too: whatever the chain does, the output holds no such value.
        chainLevels.add (chainBlock, length);
        SignalLevels::silenceNonFinite (chainBlock, length);
        measuring.add (outputMeter, chainBlock, length);

        if (twoPasses)
        {
            // In two passes the output file stays empty until the scaled audio is written below.
            if (! chainWriter->writeFromAudioSampleBuffer (chainBlock, 0, length))
                return fail ("cannot write beside " + describe (job.output) + " (is the disk full?)");
        }
        else
        {
            if (! writer->writeFromAudioSampleBuffer (chainBlock, 0, length))
                return fail ("cannot write " + describe (job.output) + " (is the disk full?)");
        }

        // Counted per block so the bar on the calling thread moves during the render.
        framesDone += length;
    }

    // Called before the meters' figures are read.
    measuring.finish();
    outcome.inputLoudness = inputMeter.getFigures();
    outcome.outputLoudness = outputMeter.getFigures();
    // Replaced by the scaled audio's levels if a second pass follows; the chain's count of
    // non-finite values is kept apart below.
    outcome.outputLevels = chainLevels;
    outcome.chainNonFinite = chainLevels.getNonFiniteCount();

    if (twoPasses)
    {
        // The second pass: one gain over the rendered audio, measured again as it is written.
        chainWriter.reset();
        const double target = *options.loudnessTarget;
        // One gain, chosen from the first pass's loudness, the target and the true-peak ceiling.
        const auto gain = LoudnessGain::choose (outcome.outputLoudness, target, options.truePeakCeiling);
        outcome.gain = gain;

        if (gain.outcome == LoudnessGain::Outcome::tooQuiet)
            outcome.warnings.add (describe (job.output) + " is left as it is: it is silent or nearly so (nothing passes the "
                                  "loudness gate), so it cannot be brought to " + juce::String (target, 1) + " LUFS");

        // The reader owns the stream once it opens; with `true`, the stream is deleted if opening
        // fails.
        std::unique_ptr<juce::AudioFormatReader> rendered (wav.createReaderFor (chainFile->getFile().createInputStream().release(), true));

        if (rendered == nullptr)
            return fail ("cannot read back the rendered audio beside " + describe (job.output));

        // -3 dB gives a factor of about 0.708; anything at or below -1000 dB gives 0.
        const auto linearGain = (float) juce::Decibels::decibelsToGain (gain.gainDecibels, -1000.0);
        finalMeter.emplace (chainChannels, sampleRate);
        // Cleared so the output levels describe the scaled audio, not the chain's.
        outcome.outputLevels = {};

        for (juce::int64 position = 0; position < total; position += blockSize)
        {
            if (isCancelled())
                return fail ("cancelled; " + describe (job.output) + " was not written");

            const int length = (int) juce::jmin ((juce::int64) blockSize, total - position);
            chainBlock.setSize (chainChannels, length, false, false, true);

            // Reads back exactly the frames the first pass wrote, block by block.
            if (! rendered->read (&chainBlock, 0, length, position, true, true))
                return fail ("cannot read back the rendered audio beside " + describe (job.output));

            // No silencing is needed: non-finite values were removed before the intermediate was
            // written.
            chainBlock.applyGain (linearGain);
            outcome.outputLevels.add (chainBlock, length);
            measuring.add (*finalMeter, chainBlock, length);

            if (! writer->writeFromAudioSampleBuffer (chainBlock, 0, length))
                return fail ("cannot write " + describe (job.output) + " (is the disk full?)");

            framesDone += length;
        }

        measuring.finish();
        // The loudness reported is that of the scaled file, replacing the first pass's figures.
        outcome.outputLoudness = finalMeter->getFigures();
    }

    // Must precede the Ogg patch and the move, which both need the finished file.
    writer.reset();   // finishes the file's header

    // The encoder numbers each stream at random; a fixed number keeps the same audio the same bytes.
    if (isOggVorbis (*outputFormat)
        && ! OggPages::setSerialNumber (temporary->getFile(), (juce::uint32) job.output.getFileName().hashCode()))
        return fail ("cannot write " + describe (job.output) + " (is the disk full?)");

    // Only now is the target replaced; any earlier return leaves it as it was.
    if (! temporary->overwriteTargetFileWithTemporary())
        return fail ("cannot move the finished file into place as " + describe (job.output));

    std::ostringstream summary;
    // For example: "in.wav -> out.wav: 48000 Hz, stereo, 24-bit, 10.00 s + 1.50 s tail".
    summary << describe (job.input) << " -> " << describe (job.output) << ": " << juce::String (sampleRate, 0) << " Hz, "
            << channelName (chainChannels) << ", " << bitDepthName (*outputFormat, job.outputBits) << ", "
            << juce::String ((double) inputLength / sampleRate, 2) << " s";

    if (tailLength > 0)
        summary << " + " << juce::String ((double) tailLength / sampleRate, 2) << " s tail";

    const auto levelsText = [] (const SignalLevels& levels, const LoudnessMeter::Figures& loudness)
    {
        return "peak " + SignalLevels::toDecibelText (levels.getPeak()) + ", RMS " + SignalLevels::toDecibelText (levels.getRms())
               + ", loudness " + LoudnessMeter::integratedText (loudness) + ", range " + LoudnessMeter::rangeText (loudness)
               + ", true peak " + LoudnessMeter::truePeakText (loudness.truePeak);
    };

    summary << "\n  input   " << levelsText (outcome.inputLevels, outcome.inputLoudness);

    if (const auto bad = outcome.inputLevels.getNonFiniteCount(); bad > 0)
        summary << "; " << describeNonFinite ("input", bad);

    summary << "\n  output  " << levelsText (outcome.outputLevels, outcome.outputLoudness);

    // Shown only when a loudness target chose a gain.
    if (outcome.gain)
        summary << "\n  gain    " << outcome.gain->describe (*options.loudnessTarget, options.truePeakCeiling);

    summary << "\n";
    outcome.summary = summary.str();

    // The chain's non-finite values are a warning, while the input's only appear in the summary
    // line.
    if (const auto bad = outcome.chainNonFinite; bad > 0)
        outcome.warnings.add (describe (job.output) + ": the chain's " + describeNonFinite ("output", bad));

    // Skipped for Ogg and for 32-bit float output, which keep samples above 1.0; after a second
    // pass the peak checked is that of the scaled audio.
    if (outcome.outputLevels.getPeak() > 1.0f && ! isOggVorbis (*outputFormat)
        && ! (job.outputBits == 32 && outputFormat->getPossibleBitDepths().contains (32)))
        outcome.warnings.add (describe (job.output) + " was clipped: the chain's output peaks above 0 dBFS");

    outcome.result = juce::Result::ok();
    return outcome;
}

// Builds one object per job in input order, including jobs that failed or were never started, then
// writes the JSON beside the target and moves it into place.
juce::Result QuenfieldRenderer::writeReport (const std::vector<Job>& jobs, const std::vector<Outcome>& outcomes) const
{
    // JSON has no infinity: a level of silence is null.
    const auto number = [] (double value, int decimals) -> juce::var
    {
        if (! std::isfinite (value))
            return {};

        const double scale = std::pow (10.0, decimals);
        return std::round (value * scale) / scale;
    };

    // A gain of 0 becomes -infinity and so null; 0.5 becomes -6.02.
    const auto decibels = [&number] (double gain) { return number (gain > 0.0 ? 20.0 * std::log10 (gain) : -HUGE_VAL, 2); };

    const auto levelsObject = [&] (const SignalLevels& levels, const LoudnessMeter::Figures& loudness)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("peakDbfs", decibels (levels.getPeak()));
        object->setProperty ("rmsDbfs", decibels (levels.getRms()));
        object->setProperty ("integratedLufs", number (loudness.integrated, 2));
        object->setProperty ("loudnessRangeLu", number (loudness.range, 2));
        object->setProperty ("truePeakDbtp", number (loudness.truePeak, 2));
        return object;
    };

    juce::Array<juce::var> files;

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        const auto& job = jobs[i];
        const auto& outcome = outcomes[i];
        auto* file = new juce::DynamicObject();
        file->setProperty ("input", job.input.getFullPathName());
        file->setProperty ("output", job.output.getFullPathName());

        // An input that could not be read has none of these.
        if (job.error.isEmpty())
        {
            file->setProperty ("sampleRate", job.sampleRate);
            file->setProperty ("channels", job.numChannels);
            file->setProperty ("durationSeconds", number ((double) job.inputLength / job.sampleRate, 6));
        }

        // Levels exist only for finished renders; a render that failed or was cancelled keeps the
        // format fields but no levels.
        if (outcome.result.wasOk())
        {
            file->setProperty ("tailSeconds", number ((double) outcome.tailLength / job.sampleRate, 6));
            auto* input = levelsObject (outcome.inputLevels, outcome.inputLoudness);
            auto* output = levelsObject (outcome.outputLevels, outcome.outputLoudness);
            input->setProperty ("nonFiniteSamples", (juce::int64) outcome.inputLevels.getNonFiniteCount());
            output->setProperty ("nonFiniteSamples", (juce::int64) outcome.chainNonFinite);
            file->setProperty ("inputLevels", juce::var (input));
            file->setProperty ("outputLevels", juce::var (output));
        }

        if (outcome.gain)
        {
            auto* loudness = new juce::DynamicObject();
            // Indexed by the outcome's numeric value, so these names follow the order of its
            // enumerators.
            const char* outcomeNames[] = { "reached", "stoppedAtCeiling", "tooQuiet" };
            loudness->setProperty ("targetLufs", *options.loudnessTarget);
            loudness->setProperty ("truePeakCeilingDbtp", options.truePeakCeiling);
            loudness->setProperty ("outcome", outcomeNames[(int) outcome.gain->outcome]);
            loudness->setProperty ("gainDb", number (outcome.gain->gainDecibels, 2));
            loudness->setProperty ("shortByLu", number (outcome.gain->shortBy, 2));
            file->setProperty ("loudness", juce::var (loudness));
        }

        juce::Array<juce::var> warnings;

        for (const auto& warning : job.warnings)
            warnings.add (warning);

        for (const auto& warning : outcome.warnings)
            warnings.add (warning);

        // Added here because render puts the input's count in the summary only, not among the
        // warnings.
        if (outcome.result.wasOk())
        {
            if (const auto bad = outcome.inputLevels.getNonFiniteCount(); bad > 0)
                warnings.add (describeNonFinite ("input", bad));
        }

        file->setProperty ("warnings", warnings);
        file->setProperty ("error", outcome.result.failed() ? juce::var (outcome.result.getErrorMessage()) : juce::var());
        files.add (juce::var (file));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("files", files);
    // The JSON text ends in a newline.
    const auto text = juce::JSON::toString (juce::var (root)) + "\n";

    juce::TemporaryFile temporary (options.reportFile, juce::TemporaryFile::useHiddenFile);

    // Written as plain 8-bit text with "\n" line ends, hidden beside the target until complete.
    if (! temporary.getFile().replaceWithText (text, false, false, "\n") || ! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write the report " + describe (options.reportFile));

    return juce::Result::ok();
}

// Factory names come from PresetSession, user names and their folder from the processor's preset
// store; an empty user list prints "none".
void QuenfieldRenderer::listPresets (QuenfieldAudioProcessor& processor)
{
    out << "Factory presets:\n";

    for (const auto& name : PresetSession::getFactoryPresetNames())
        out << "  " << name << "\n";

    const auto user = processor.presets.getUserPresetNames();
    out << "User presets (" << processor.presets.getStore().getPresetsFolder().getFullPathName() << "):\n";

    if (user.isEmpty())
        out << "  none\n";

    for (const auto& name : user)
        out << "  " << name << "\n";

    out << std::flush;
}

void QuenfieldRenderer::listParameters()
{
    // One line per parameter: id, range and default in columns 17, 16 and 15 characters wide, then
    // its name.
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
    // With the working folder "/a", "/a/b/c.wav" is shown as "b/c.wav"; files elsewhere keep their
    // full path.
    return file.isAChildOf (cwd) ? file.getRelativePathFrom (cwd) : file.getFullPathName();
}

juce::String QuenfieldRenderer::writableExtensions() const
{
    juce::StringArray extensions;

    // Only formats with bit depths can be written, so a read-only format's extensions are left
    // out.
    for (auto* format : formats)
        if (! format->getPossibleBitDepths().isEmpty())
            extensions.addArray (format->getFileExtensions());

    return extensions.joinIntoString (", ") + " (MP3 files can be read, not written)";
}

juce::String QuenfieldRenderer::readableFormats() const
{
    juce::StringArray names;

    for (auto* format : formats)
        names.add (format->getFormatName().upToFirstOccurrenceOf (" ", false, false));

    return names.joinIntoString (", ");
}
