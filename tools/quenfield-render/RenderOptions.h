#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// What quenfield-render was asked to do, read from its command line. Parsing checks everything
// that can be checked without files or a processor: option syntax, numbers and parameter IDs.
class RenderOptions
{
public:
    struct Setting
    {
        juce::String parameterID;
        double value = 0.0;
    };

    static constexpr int defaultBlockSize = 512;
    static constexpr int maxBlockSize = 65536;

    // Fills `options` from the arguments (without the program name). On failure the message names
    // the problem and `options` is left half-filled.
    static juce::Result parse (const juce::StringArray& arguments, RenderOptions& options);

    static juce::String getUsage();

    // A number in plain decimal or exponent notation; anything else, NaN and infinity included,
    // is refused.
    static bool parseNumber (const juce::String& text, double& result);

    // Parameter IDs that look like a mistyped `id`, closest first; empty when none is close.
    static juce::StringArray findSimilarParameterIDs (const juce::String& id);

    juce::Array<juce::File> inputs;
    juce::File output;
    bool outputIsFolder = false;   // the path ended with a separator

    juce::String preset;
    std::vector<Setting> settings;
    juce::File stateFile, saveStateFile;

    int blockSize = defaultBlockSize;
    bool renderTail = false;
    int bitsPerSample = 0;   // 0 keeps the input's
    int numChannels = 0;     // 0 keeps the input's

    // --loudness: the integrated loudness (LUFS) the output is scaled to, with its true peak held
    // at or below `truePeakCeiling` (dBTP).
    std::optional<double> loudnessTarget;
    double truePeakCeiling = defaultTruePeakCeiling;
    int jobs = 0;            // files rendered at once; 0: one per processor core
    juce::File reportFile;   // --report: per-file JSON, when given

    static constexpr double defaultTruePeakCeiling = -1.0;
    static constexpr double minLoudness = -70.0, maxLoudness = 0.0;
    static constexpr double minTruePeak = -20.0, maxTruePeak = 0.0;

    bool showHelp = false;
    bool listPresets = false;
    bool listParameters = false;
};
