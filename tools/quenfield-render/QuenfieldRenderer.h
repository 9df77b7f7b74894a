#pragma once

#include "AudioFileLength.h"
#include "RenderSettings.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <vector>

// Runs audio files through the plug-in's processor, as quenfield-render does. Every input, output
// and setting is checked before the first file is written; each output is written beside its
// target under another name and moved into place only when it is complete.
class QuenfieldRenderer
{
public:
    // `out` gets the per-file summaries (and the progress bar when `outputIsTerminal`), `err` the
    // warnings and errors.
    QuenfieldRenderer (const RenderOptions& options, std::ostream& out, std::ostream& err, bool outputIsTerminal);
    ~QuenfieldRenderer();

    // Does what the options ask and returns the exit status: 0 when everything was done, 1 when
    // something could not be (and then nothing more is written).
    int run();

    // When the flag becomes true, rendering stops at the next block and the unfinished output is
    // removed.
    void setCancelFlag (const std::atomic<bool>* flag) noexcept  { cancelFlag = flag; }

    // Files longer than this get a progress bar on a terminal.
    static constexpr double progressBarMinimumSeconds = 5.0;

private:
    struct Job;

    std::unique_ptr<QuenfieldAudioProcessor> createProcessor (juce::StringArray* warnings, juce::Result& result) const;
    juce::Result planJobs (std::vector<Job>& jobs);
    juce::Result chooseBitDepth (Job& job, juce::StringArray& warnings) const;
    juce::Result saveState (QuenfieldAudioProcessor& processor);
    std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file);
    AudioFileLength measureLength (const juce::File& file, const juce::AudioFormatReader& reader);
    static juce::String describeLength (juce::int64 frames, double sampleRate);
    juce::Result render (const Job& job);

    void listPresets (QuenfieldAudioProcessor& processor);
    void listParameters();

    juce::String describe (const juce::File& file) const;
    juce::String readableFormats() const;
    bool isCancelled() const noexcept  { return cancelFlag != nullptr && cancelFlag->load(); }

    const RenderOptions options;
    const RenderSettings renderSettings;
    std::ostream& out;
    std::ostream& err;
    const bool outputIsTerminal;
    const std::atomic<bool>* cancelFlag = nullptr;

    juce::AudioFormatManager formats;
};
