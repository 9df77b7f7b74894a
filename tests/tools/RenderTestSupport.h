/*
 * Test helpers for rendering: they build a voice-like signal, write and read audio files, run the
 * processor block by block as a host would, compare buffers, and launch the render executable as a
 * child process. Writing and reading each create their own format manager through formats().
 * processLikeAHost runs the caller's configure step first, then sets the bus layout, then prepares
 * the processor, and only then feeds it blocks. runTool gives the child a replaced HOME and
 * collects its output through two files in that folder, which it deletes afterwards.
 */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "processor/QuenfieldAudioProcessor.h"

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// The process environment, copied into the child's environment by runTool.
extern char** environ;

namespace rendertest
{
// A voice-like test signal: a low tone with harmonics, a sibilant-like high tone that comes and
// goes, and a little noise, different on each channel so that width and panning show.
inline juce::AudioBuffer<float> makeVoiceLike (int channels, int samples, double sampleRate, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    // A fixed seed, so the noise is the same in every run.
    juce::Random random (42);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            const double t = (double) i / sampleRate;
            const double twoPi = juce::MathConstants<double>::twoPi;
            // Gates the high tone on while a 3 Hz sine is above 0.3, which is about 40% of each
            // 333 ms cycle, so roughly 134 ms on and 200 ms off.
            const double gate = std::sin (twoPi * 3.0 * t) > 0.3 ? 1.0 : 0.0;
            // The 170 Hz tone is shifted by ch radians per channel, and the noise continues one
            // shared random sequence, so no two channels are equal.
            const double s = 0.6 * std::sin (twoPi * 170.0 * t + ch) + 0.2 * std::sin (twoPi * 510.0 * t)
                             + 0.15 * gate * std::sin (twoPi * 6800.0 * t) + 0.05 * (random.nextDouble() * 2.0 - 1.0);
            buffer.setSample (ch, i, (float) (amplitude * s));
        }

    // Exactly `amplitude` at its peak, so that a test knows the file's level.
    buffer.applyGain (amplitude / buffer.getMagnitude (0, samples));
    return buffer;
}

// A manager per use: one kept until the program exits would outlive the leak checks.
inline std::unique_ptr<juce::AudioFormatManager> formats()
{
    auto manager = std::make_unique<juce::AudioFormatManager>();
    manager->registerBasicFormats();
    return manager;
}

// Writes with the format that the file's extension names.
inline bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
{
    const auto manager = formats();
    // The extension is matched against the registered basic formats; an unknown extension makes
    // the write fail.
    auto* format = manager->findFormatForFileExtension (file.getFileExtension());

    if (format == nullptr)
        return false;

    // JUCE's FileOutputStream appends to an existing file, so the old file is removed first so
    // that the new audio is not added after it.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));

    if (writer == nullptr)
        return false;

    // The writer owns the stream once it has been created; if creation had failed, the unique_ptr
    // would still delete it.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

struct AudioFile
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
    juce::String formatName;
};

inline AudioFile readAudioFile (const juce::File& file)
{
    AudioFile result;
    const auto manager = formats();
    std::unique_ptr<juce::AudioFormatReader> reader (manager->createReaderFor (file));

    // On failure the result is empty, with sampleRate 0 and an empty formatName.
    if (reader == nullptr)
        return result;

    result.buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // With both flags set, a mono file fills both channels of a stereo read.
    reader->read (&result.buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = (int) reader->bitsPerSample;
    result.isFloat = reader->usesFloatingPointData;
    result.formatName = reader->getFormatName();
    return result;
}

// What a host does with the same audio: one processor, prepared at the file's rate for the block
// size and channel layout, fed blocks in order, then silence for the tail.
inline juce::AudioBuffer<float> processLikeAHost (const juce::AudioBuffer<float>& input, double sampleRate,
                                                  int blockSize, bool tail, int channels,
                                                  const std::function<void (QuenfieldAudioProcessor&)>& configure)
{
    QuenfieldAudioProcessor processor;
    // Runs before the layout and prepareToPlay, so the settings are in place when the processor
    // prepares.
    configure (processor);

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.prepareToPlay (sampleRate, blockSize);

    const int inputLength = input.getNumSamples();
    // The tail is rounded up to whole samples, for example 0.1 s at 48 kHz adds 4800 samples of
    // silence after the input.
    const int total = inputLength + (tail ? (int) std::ceil (processor.getTailLengthSeconds() * sampleRate) : 0);
    juce::AudioBuffer<float> output (channels, total);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        const int length = juce::jmin (blockSize, total - start);
        // Limits how much input goes into this block: with 1000 input samples and 256-sample
        // blocks, the block at 768 takes 232, and blocks from 1024 on take none and stay silent.
        const int fromInput = juce::jlimit (0, length, inputLength - start);
        // A new block each time, so the last block can be shorter than blockSize, just as a host
        // may deliver it.
        juce::AudioBuffer<float> block (channels, length);
        block.clear();

        for (int ch = 0; ch < channels; ++ch)
            if (fromInput > 0)
                block.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), start, fromInput);

        processor.processBlock (block, midi);

        for (int ch = 0; ch < channels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, length);
    }

    return output;
}

// Largest difference between two buffers of the same shape; infinity when the shapes differ.
inline double maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return HUGE_VAL;

    double worst = 0.0;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs ((double) a.getSample (ch, i) - (double) b.getSample (ch, i)));

    return worst;
}

struct ToolResult
{
    // Stays -1 when the child could not be started.
    int exitCode = -1;
    juce::String out, err;
};

// Runs the built quenfield-render with the given arguments and HOME, capturing what it prints in
// files in that home folder.
inline ToolResult runTool (const juce::String& executable, const juce::StringArray& arguments, const juce::File& home)
{
    const auto outFile = home.getChildFile ("tool-stdout.txt");
    const auto errFile = home.getChildFile ("tool-stderr.txt");

    std::vector<std::string> argStrings { executable.toStdString() };
    for (const auto& a : arguments)
        argStrings.push_back (a.toStdString());

    std::vector<char*> argv;
    for (auto& a : argStrings)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    // Replaces HOME and drops XDG_CONFIG_HOME, so the tool looks for its settings only under the
    // given folder.
    std::vector<std::string> envStrings { "HOME=" + home.getFullPathName().toStdString() };
    for (char** e = environ; *e != nullptr; ++e)
        if (juce::String (*e).startsWith ("HOME=") == false && juce::String (*e).startsWith ("XDG_CONFIG_HOME=") == false)
            envStrings.emplace_back (*e);

    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Stdin comes from /dev/null, so the tool can never wait for input.
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    ToolResult result;
    pid_t pid = 0;

    // posix_spawn does not search PATH, so the executable needs a full or relative path.
    if (posix_spawn (&pid, argStrings[0].c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
    {
        int status = 0;
        waitpid (pid, &status, 0);
        // A child killed by a signal is reported as 128 plus the signal number, the way shells
        // report it.
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }

    posix_spawn_file_actions_destroy (&actions);
    // Read even when the spawn failed; the files are then deleted so a later run starts clean.
    result.out = outFile.loadFileAsString();
    result.err = errFile.loadFileAsString();
    outFile.deleteFile();
    errFile.deleteFile();
    return result;
}
} // namespace rendertest
