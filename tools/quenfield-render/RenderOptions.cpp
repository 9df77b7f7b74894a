/*
 * Turns the tool's command-line arguments into a RenderOptions, checking option syntax, numbers
 * and parameter IDs without opening files or creating a processor. parse walks the arguments once:
 * words that are not options become inputs, and each option is matched by a chain of comparisons,
 * with takeValue fetching its value from "--name=value" or from the next argument. Values are
 * checked by parseInteger and parseNumber, and --set goes through parseSetting, which suggests IDs
 * for a typo through findSimilarParameterIDs and its edit distance. Rules that join several
 * options (--true-peak with --loudness, inputs with an output) are checked only after the loop.
 */
#include "RenderOptions.h"

#include "processor/Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
juce::File fileFromArgument (const juce::String& path)
{
    // A relative path is taken against the current working directory at the moment of parsing.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Accepts only unsigned digits, so "-3" or "+3" is refused here rather than by a later range
// check; at most 9 digits keeps the value below 1,000,000,000, inside int. Leading zeros pass:
// "007" gives 7.
bool parseInteger (const juce::String& text, int& result)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 9)
        return false;

    result = trimmed.getIntValue();
    return true;
}

// Levenshtein distance kept in one row: before row j is overwritten it holds the distance from the
// first i-1 characters of a to the first j of b, and `diagonal` saves the old row[j-1]. Example:
// "mix" against "mux" gives 1, one substitution.
int editDistance (const juce::String& a, const juce::String& b)
{
    std::vector<int> row ((size_t) b.length() + 1);

    for (size_t j = 0; j < row.size(); ++j)
        row[j] = (int) j;

    for (int i = 1; i <= a.length(); ++i)
    {
        int diagonal = row[0];
        // Turning the first i characters of a into an empty string takes i deletions.
        row[0] = i;

        for (int j = 1; j <= b.length(); ++j)
        {
            const int above = row[(size_t) j];
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The smallest of a deletion, an insertion, or a substitution (free when the
            // characters match).
            row[(size_t) j] = std::min ({ above + 1, row[(size_t) j - 1] + 1, diagonal + cost });
            diagonal = above;
        }
    }

    // With b empty the row has one cell, so the result is a.length().
    return row.back();
}

// The full ID list, shown when no ID is close enough to suggest.
juce::String allParameterIDs()
{
    juce::StringArray ids;

    for (const auto& p : Parameters::table)
        ids.add (p.id);

    return ids.joinIntoString (", ");
}

// Splits at the first '=' and trims both sides, so "gain = 3" works; an empty value reaches
// parseNumber and is refused there.
juce::Result parseSetting (const juce::String& text, RenderOptions::Setting& setting)
{
    if (! text.containsChar ('='))
        return juce::Result::fail ("--set needs ID=VALUE, got \"" + text + "\"");

    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = text.fromFirstOccurrenceOf ("=", false, false).trim();

    // An unknown ID fails with either the close matches or, when there are none, every ID.
    if (Parameters::find (id) == nullptr)
    {
        const auto similar = RenderOptions::findSimilarParameterIDs (id);

        if (similar.isEmpty())
            return juce::Result::fail ("unknown parameter ID \"" + id + "\"; the parameter IDs are: " + allParameterIDs());

        return juce::Result::fail ("unknown parameter ID \"" + id + "\"; did you mean " + similar.joinIntoString (" or ") + "?");
    }

    double value = 0.0;

    if (! RenderOptions::parseNumber (valueText, value))
        return juce::Result::fail ("the value for " + id + " is not a number: \"" + valueText + "\"");

    setting.parameterID = id;
    setting.value = value;
    return juce::Result::ok();
}
} // namespace

// The character filter runs first, and a digit is required so that "." or "-" alone is refused.
bool RenderOptions::parseNumber (const juce::String& text, double& result)
{
    const auto trimmed = text.trim();

    // Only what a person writes as a number: strtod alone would also take "nan", "inf" and
    // hexadecimal.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE")
        || ! trimmed.containsAnyOf ("0123456789"))
        return false;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);

    // strtod must use the whole text: "1.5.2" or "1e" stop early and fail. isfinite refuses an
    // overflow such as "1e999", which strtod turns into infinity.
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return false;

    result = value;
    return true;
}

// Case is ignored. An ID is kept when its distance is at most max(2, length / 4): a 12-letter ID
// allows 3 edits, anything shorter allows 2.
juce::StringArray RenderOptions::findSimilarParameterIDs (const juce::String& id)
{
    const auto lower = id.toLowerCase();
    std::vector<std::pair<int, juce::String>> candidates;

    for (const auto& p : Parameters::table)
    {
        const auto* known = p.id;
        const auto knownLower = juce::String (known).toLowerCase();
        int distance = editDistance (lower, knownLower);

        // A fragment of an ID ("ratio", "mix") is close to every ID that contains it.
        if (lower.length() >= 3 && knownLower.contains (lower))
            distance = juce::jmin (distance, 1);

        if (distance <= juce::jmax (2, (int) knownLower.length() / 4))
            candidates.emplace_back (distance, known);
    }

    // stable_sort keeps table order among IDs at the same distance, so equal suggestions always
    // come out in the same order.
    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });

    juce::StringArray result;

    for (const auto& candidate : candidates)
        result.add (candidate.second);

    return result;
}

juce::Result RenderOptions::parse (const juce::StringArray& arguments, RenderOptions& options)
{
    // These flags feed the checks after the loop; only outputGiven can tell "-o" absent from an
    // output path that happens to be empty.
    bool outputGiven = false;
    bool optionsEnded = false;
    bool truePeakGiven = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto argument = arguments[i];

        // A lone "-" counts as an input, and after "--" every argument does, so a file whose name
        // starts with '-' can still be named.
        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            options.inputs.add (fileFromArgument (argument));
            continue;
        }

        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // "--name=value" is the same as "--name value".
        juce::String inlineValue;
        bool hasInlineValue = false;

        // Only long options take an inline value; "-o=x" falls through to "unknown option -o=x".
        if (argument.startsWith ("--") && argument.containsChar ('='))
        {
            inlineValue = argument.fromFirstOccurrenceOf ("=", false, false);
            argument = argument.upToFirstOccurrenceOf ("=", false, false);
            hasInlineValue = true;
        }

        juce::String value;
        // Without an inline value the next argument is consumed and `i` advanced past it, even
        // when it starts with '-': "--preset --tail" asks for a preset named "--tail".
        const auto takeValue = [&]() -> bool
        {
            if (hasInlineValue)
            {
                value = inlineValue;
                return true;
            }

            if (i + 1 >= arguments.size())
                return false;

            value = arguments[++i];
            return true;
        };

        // The message names the option without its "=value" part, since `argument` was already cut
        // at '='.
        const auto missing = [&] { return juce::Result::fail (argument + " needs a value"); };

        if (argument == "-h" || argument == "--help")
        {
            options.showHelp = true;
        }
        else if (argument == "--list-presets")
        {
            options.listPresets = true;
        }
        else if (argument == "--list-parameters")
        {
            options.listParameters = true;
        }
        else if (argument == "--tail")
        {
            options.renderTail = true;
        }
        else if (argument == "-o" || argument == "--output")
        {
            if (! takeValue() || value.isEmpty())
                return missing();

            options.output = fileFromArgument (value);
            // A trailing '/' marks a folder on every platform, besides the platform's own
            // separator.
            options.outputIsFolder = value.endsWithChar ('/') || value.endsWithChar (juce::File::getSeparatorChar());
            outputGiven = true;
        }
        else if (argument == "--preset")
        {
            if (! takeValue() || value.isEmpty())
                return missing();

            options.preset = value;
        }
        else if (argument == "--set")
        {
            // Unlike -o or --preset, an empty value is passed on here and refused by parseSetting
            // with its own message.
            if (! takeValue())
                return missing();

            Setting setting;
            const auto result = parseSetting (value, setting);

            if (result.failed())
                return result;

            options.settings.push_back (setting);
        }
        else if (argument == "--state" || argument == "--save-state")
        {
            if (! takeValue() || value.isEmpty())
                return missing();

            (argument == "--state" ? options.stateFile : options.saveStateFile) = fileFromArgument (value);
        }
        else if (argument == "--block")
        {
            if (! takeValue())
                return missing();

            // parseInteger writes blockSize before the range is checked, so a refused value stays
            // in `options`.
            if (! parseInteger (value, options.blockSize) || options.blockSize < 1 || options.blockSize > maxBlockSize)
                return juce::Result::fail ("--block needs a whole number of samples from 1 to "
                                           + juce::String (maxBlockSize) + ", got \"" + value + "\"");
        }
        else if (argument == "--bits")
        {
            if (! takeValue())
                return missing();

            // 8, 16 and 24 are integer formats and 32 is floating point; 0 (keep the input's)
            // cannot be given here.
            if (! parseInteger (value, options.bitsPerSample)
                || ! juce::Array<int> { 8, 16, 24, 32 }.contains (options.bitsPerSample))
                return juce::Result::fail ("--bits needs 8, 16, 24 or 32 (32 is floating point), got \"" + value + "\"");
        }
        else if (argument == "--channels")
        {
            if (! takeValue())
                return missing();

            if (! parseInteger (value, options.numChannels) || (options.numChannels != 1 && options.numChannels != 2))
                return juce::Result::fail ("--channels needs 1 or 2, got \"" + value + "\"");
        }
        else if (argument == "--loudness" || argument == "--true-peak")
        {
            if (! takeValue())
                return missing();

            const bool isLoudness = argument == "--loudness";
            // One branch serves both options; the bounds are inclusive, so -70 and 0 are accepted
            // for --loudness.
            const double low = isLoudness ? minLoudness : minTruePeak;
            const double high = isLoudness ? maxLoudness : maxTruePeak;
            double number = 0.0;

            if (! parseNumber (value, number) || number < low || number > high)
                return juce::Result::fail (argument + " needs " + (isLoudness ? "an integrated loudness in LUFS" : "a true peak in dBTP")
                                           + " from " + juce::String (low, 0) + " to " + juce::String (high, 0)
                                           + ", got \"" + value + "\"");

            if (isLoudness)
                options.loudnessTarget = number;
            else
                options.truePeakCeiling = number;

            // Once --true-peak has appeared the flag stays set, whichever option comes later.
            truePeakGiven = truePeakGiven || ! isLoudness;
        }
        else if (argument == "--jobs" || argument == "-j")
        {
            if (! takeValue())
                return missing();

            // Only 1 or more is accepted, so the default of one file per core cannot be asked for
            // explicitly.
            if (! parseInteger (value, options.jobs) || options.jobs < 1)
                return juce::Result::fail (argument + " needs a whole number of files to render at once, 1 or more, got \""
                                           + value + "\"");
        }
        else if (argument == "--report")
        {
            if (! takeValue() || value.isEmpty())
                return missing();

            options.reportFile = fileFromArgument (value);
        }
        else
        {
            return juce::Result::fail ("unknown option " + argument);
        }
    }

    // Help and the lists need neither inputs nor an output, though any option error in the loop
    // has already been returned.
    if (options.showHelp || options.listPresets || options.listParameters)
        return juce::Result::ok();

    // The ceiling holds the gain that reaches a loudness target; alone it would ask for a limiter.
    if (truePeakGiven && ! options.loudnessTarget.has_value())
        return juce::Result::fail ("--true-peak needs --loudness: the ceiling limits the gain that reaches a loudness target");

    if (options.inputs.isEmpty())
    {
        // Writing a state block needs no audio.
        if (options.saveStateFile != juce::File() && ! outputGiven)
            return juce::Result::ok();

        return juce::Result::fail ("no input files");
    }

    if (! outputGiven)
        return juce::Result::fail ("no output: give -o FILE for one input or -o DIR for several");

    return juce::Result::ok();
}

juce::String RenderOptions::getUsage()
{
    // The ranges and defaults in this text repeat minLoudness, maxTruePeak, defaultBlockSize and
    // the rest as literals, so changing a constant means changing this text too.
    return "Usage: quenfield-render [options] INPUT... -o OUTPUT\n"
           "Runs audio files through the Quenfield vocal chain.\n"
           "\n"
           "  -o, --output PATH   the output file for one input, or a folder (several inputs,\n"
           "                      or an existing folder) that gets the inputs' file names;\n"
           "                      the extension chooses the format: .wav, .aif/.aiff, .flac,\n"
           "                      .ogg (Ogg Vorbis); inputs can also be .mp3\n"
           "  --preset NAME       a factory preset, or a user preset of the plug-in\n"
           "  --set ID=VALUE      a parameter in its own units (dB, Hz, ms, percent, ratio;\n"
           "                      switches 0 or 1), after the preset; repeatable\n"
           "  --state FILE        start from a state block saved by the plug-in or this tool\n"
           "  --save-state FILE   write the resulting state block (no input needed)\n"
           "  --block N           samples per processing block (default 512)\n"
           "  --tail              keep rendering the reverb tail after the input ends\n"
           "  --bits N            output bits per sample: 8, 16, 24 or 32 (floating point);\n"
           "                      default: the input's\n"
           "  --channels N        process and write 1 (mono) or 2 (stereo) channels;\n"
           "                      default: the input's\n"
           "  --loudness LUFS     scale the output to this integrated loudness (-70 to 0),\n"
           "                      e.g. -16 (podcasts, stereo), -19 (mono), -23 (EBU R128)\n"
           "  --true-peak dBTP    with --loudness: the true peak the gain may not push the\n"
           "                      output above (-20 to 0, default -1); a target that would\n"
           "                      need more is missed, and the summary says by how much\n"
           "  -j, --jobs N        render N files at once (default: one per processor core)\n"
           "  --report FILE       write a JSON report of every file's levels and loudness\n"
           "  --list-presets      list the factory and user presets\n"
           "  --list-parameters   list the parameter IDs with their ranges and defaults\n"
           "  -h, --help          this text\n"
           "\n"
           "Settings apply in this order: --state, --preset, --set.\n"
           "Exit status: 0 done, 1 a file, preset or setting could not be used, 2 a command-line error.\n";
}
