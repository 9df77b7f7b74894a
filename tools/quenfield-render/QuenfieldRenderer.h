#pragma once

#include "AudioFileLength.h"
#include "RenderSettings.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Runs audio files through the plug-in's processor, as quenfield-render does. Every input, output
// and setting is checked before the first file is written; each output is written beside its
// target under another name and moved into place only when it is complete. Several files render
// at once, each on a thread of its own with a processor of its own, so that each output is what a
// one-at-a-time run writes; the summaries and errors are printed as each file completes.
class QuenfieldRenderer
{
public:
    // `out` gets the per-file summaries (and the progress bar when `outputIsTerminal`), `err` the
    // warnings and errors.
    QuenfieldRenderer (const RenderOptions& options, std::ostream& out, std::ostream& err, bool outputIsTerminal);
    ~QuenfieldRenderer();

    // Does what the options ask and returns the exit status: 0 when everything was done, 1 when
    // something could not be. A problem with the options, the settings or a single input stops
    // everything before anything is written; in a batch, an input that cannot be read or fails
    // while rendering is that file's error, and the others are still rendered.
    int run();

    // When the flag becomes true, rendering stops at the next block and the unfinished output is
    // removed.
    void setCancelFlag (const std::atomic<bool>* flag) noexcept  { cancelFlag = flag; }

    // Called once every input and setting has been checked, just before the first file renders:
    // where a test takes a file away to make it fail in the middle of a batch.
    void setBeforeRendering (std::function<void()> hook)  { beforeRendering = std::move (hook); }

    // A batch (or file) longer than this gets a progress bar on a terminal.
    static constexpr double progressBarMinimumSeconds = 5.0;

    // The quality the Ogg Vorbis writer is given (0.5 in Vorbis's own scale, about 160 kbps).
    static constexpr int oggQualityIndex = 5;

private:
    struct Job;
    struct Outcome;

    std::unique_ptr<QuenfieldAudioProcessor> createProcessor (juce::StringArray* warnings, juce::Result& result) const;
    juce::Result planJobs (std::vector<Job>& jobs);
    juce::Result checkInput (Job& job);
    juce::Result chooseBitDepth (Job& job, juce::StringArray& warnings) const;
    juce::Result saveState (QuenfieldAudioProcessor& processor);
    std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file);
    AudioFileLength measureLength (const juce::File& file, const juce::AudioFormatReader& reader);
    static juce::String describeLength (juce::int64 frames, double sampleRate);
    int renderAll (const std::vector<Job>& jobs);
    Outcome render (const Job& job, QuenfieldAudioProcessor& processor, std::atomic<juce::int64>& framesDone) const;
    juce::Result writeReport (const std::vector<Job>& jobs, const std::vector<Outcome>& outcomes) const;

    void listPresets (QuenfieldAudioProcessor& processor);
    void listParameters();

    juce::String describe (const juce::File& file) const;
    juce::String readableFormats() const;
    juce::String writableExtensions() const;
    bool isCancelled() const noexcept  { return cancelFlag != nullptr && cancelFlag->load(); }

    const RenderOptions options;
    const RenderSettings renderSettings;
    std::ostream& out;
    std::ostream& err;
    const bool outputIsTerminal;
    const std::atomic<bool>* cancelFlag = nullptr;
    std::function<void()> beforeRendering;
    double tailSeconds = 0.0;
    bool measureAside = false;   // the loudness is measured on a thread beside each file's

    juce::AudioFormatManager formats;
};
