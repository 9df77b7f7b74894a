// quenfield-render, run as a user runs it (the built program, with its own HOME) and, where a
// test needs to reach inside, in-process.
#include <gtest/gtest.h>

#include "QuenfieldRenderer.h"
#include "RenderTestSupport.h"

#include <limits>
#include <sstream>
#include <unistd.h>

using namespace rendertest;

namespace
{
const juce::String toolPath { QUENFIELD_RENDER_PATH };

class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Inside this program's own home folder: test programs run side by side.
        folder = home().getChildFile ("render-test");
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        QuenfieldAudioProcessor().presetManager.getPresetsFolder().deleteRecursively();
    }

    // The same HOME as this test program's, so that both see the same user presets.
    static juce::File home()  { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

    ToolResult run (const juce::StringArray& arguments) const
    {
        auto result = runTool (toolPath, arguments, home());
        EXPECT_FALSE (result.err.contains ("JUCE Assertion")) << result.err;
        return result;
    }

    juce::File file (const juce::String& name) const  { return folder.getChildFile (name); }

    juce::File makeInput (const juce::String& name, int channels, double sampleRate, int bits, double seconds = 0.7)
    {
        auto f = file (name);
        EXPECT_TRUE (writeAudioFile (f, makeVoiceLike (channels, (int) (seconds * sampleRate), sampleRate), sampleRate, bits))
            << name;
        return f;
    }

    // Everything in the folder, so that a test sees any file left behind, hidden ones included.
    juce::StringArray filesIn (const juce::File& dir) const
    {
        juce::StringArray names;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, true))
            names.add (f.getRelativePathFrom (folder));
        names.sort (false);
        return names;
    }

    juce::File folder;
};

struct MatchCase
{
    const char* name;
    const char* inputName;
    int inputChannels;
    double sampleRate;
    int inputBits;
    const char* outputName;
    juce::StringArray arguments;
    std::function<void (QuenfieldAudioProcessor&)> configure;
    int blockSize;
    bool tail;
    int chainChannels;
    int expectedBits;
    double tolerance;   // one step of the output's integer format; 0 for floating point
    const char* expectedWarning;
};

void saveUserPreset (const juce::String& name)
{
    QuenfieldAudioProcessor p;
    p.setParameterValue (Parameters::id (Parameters::midGain), 4.5f);
    p.setParameterValue (Parameters::id (Parameters::reverbMix), 25.0f);
    p.setParameterValue (Parameters::id (Parameters::satDrive), 8.0f);
    p.setParameterValue (Parameters::id (Parameters::satMix), 40.0f);
    p.setParameterValue (Parameters::id (Parameters::outputGain), -12.0f);   // a user preset never moves the end gains
    ASSERT_TRUE (p.saveUserPreset (name));
}
} // namespace

// The tool runs the plug-in's own processor: its output is, sample for sample, what the processor
// gives for the same buffers, in every format, layout, block size and way of choosing settings.
TEST_F (RenderTool, RenderMatchesTheProcessorSampleForSample)
{
    const double lsb16 = 1.0 / 32768.0, lsb24 = 1.0 / 8388608.0;

    std::vector<MatchCase> cases {
        { "factory preset, parameters, odd block, tail, float WAV", "float.wav", 2, 48000.0, 32, "out.wav",
          { "--preset", "Warm", "--set", "satDrive=9", "--set", "width=150", "--block", "300", "--tail" },
          [] (QuenfieldAudioProcessor& p) {
              p.loadFactoryPreset ("Warm");
              p.setParameterValue (Parameters::id (Parameters::satDrive), 9.0f);
              p.setParameterValue (Parameters::id (Parameters::width), 150.0f);
          },
          300, true, 2, 32, 0.0, nullptr },
        { "mono 24-bit AIFF, out-of-range value clamped", "mono.aiff", 1, 44100.0, 24, "out.aif",
          { "--preset", "Podcast", "--set", "compRatio=50", "--set=inputGain=6" },
          [] (QuenfieldAudioProcessor& p) {
              p.loadFactoryPreset ("Podcast");
              p.setParameterValue (Parameters::id (Parameters::compRatio), 20.0f);
              p.setParameterValue (Parameters::id (Parameters::inputGain), 6.0f);
          },
          512, false, 1, 24, 1.5 * lsb24, "compRatio=50 is outside its range 1 to 20: clamped to 20" },
        { "user preset from the plug-in's folder", "user.wav", 2, 44100.0, 32, "out.wav",
          { "--preset", "My Voice", "--block", "64" },
          [] (QuenfieldAudioProcessor& p) { ASSERT_TRUE (p.loadUserPreset ("My Voice")); },
          64, false, 2, 32, 0.0, nullptr },
        { "mono input made stereo, 16 bits asked for", "mono24.wav", 1, 32000.0, 24, "out.wav",
          { "--channels", "2", "--bits", "16", "--set", "width=200", "--set", "reverbMix=40", "--tail" },
          [] (QuenfieldAudioProcessor& p) {
              p.setParameterValue (Parameters::id (Parameters::width), 200.0f);
              p.setParameterValue (Parameters::id (Parameters::reverbMix), 40.0f);
          },
          512, true, 2, 16, 1.5 * lsb16, nullptr },
       #if JUCE_USE_FLAC
        { "FLAC in, FLAC out", "voice.flac", 2, 44100.0, 16, "out.flac",
          { "--preset", "Rap", "--set", "compBypass=1", "--set", "outputGain=-6" },
          [] (QuenfieldAudioProcessor& p) {
              p.loadFactoryPreset ("Rap");
              p.setParameterValue (Parameters::id (Parameters::compBypass), 1.0f);
              p.setParameterValue (Parameters::id (Parameters::outputGain), -6.0f);
          },
          512, false, 2, 16, 1.5 * lsb16, nullptr },
       #endif
    };

    saveUserPreset ("My Voice");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = makeInput (c.inputName, c.inputChannels, c.sampleRate, c.inputBits);
        const auto output = file (c.outputName);
        output.deleteFile();

        auto arguments = c.arguments;
        arguments.addArray ({ input.getFullPathName(), "-o", output.getFullPathName() });
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        if (c.expectedWarning != nullptr)
            EXPECT_TRUE (result.err.contains (c.expectedWarning)) << result.err;
        else
            EXPECT_FALSE (result.err.contains ("warning")) << result.err;

        const auto in = readAudioFile (input);
        const auto rendered = readAudioFile (output);
        EXPECT_EQ (rendered.sampleRate, c.sampleRate);
        EXPECT_EQ (rendered.bitsPerSample, c.expectedBits);
        EXPECT_EQ (rendered.isFloat, c.expectedBits == 32);

        const auto expected = processLikeAHost (in.buffer, c.sampleRate, c.blockSize, c.tail, c.chainChannels, c.configure);
        EXPECT_LE (maxDifference (rendered.buffer, expected), c.tolerance);
    }
}

// Every way to get it wrong stops with a non-zero status and a message that names the problem,
// and leaves nothing behind: no output, no half-written file, the input untouched.
TEST_F (RenderTool, ErrorsStopBeforeAnythingIsWritten)
{
    const auto input = makeInput ("in.wav", 2, 44100.0, 16);
    const auto inputBytes = [&] { juce::MemoryBlock m; input.loadFileAsData (m); return m; }();

    file ("notes.wav").replaceWithText ("not audio at all\n");
    writeAudioFile (file ("surround.wav"), makeVoiceLike (3, 4410, 44100.0), 44100.0, 16);
    file ("state.bin").replaceWithText ("<PARAMETERS/>");
    ASSERT_EQ (::symlink (input.getFullPathName().toRawUTF8(), file ("link.wav").getFullPathName().toRawUTF8()), 0);

    // Recordings cut short: their headers promise 44100 sample frames (1 s at 44.1 kHz). WAV and
    // AIFF lose their last 1000 frames (the samples are the last thing in both files), FLAC the
    // second half of its bytes.
    const auto cutShort = [&] (const juce::String& name, int channels, int bits, juce::int64 bytesToCut)
    {
        const auto f = makeInput (name, channels, 44100.0, bits, 1.0);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (f.loadFileAsData (bytes));
        const auto cut = bytesToCut > 0 ? bytesToCut : (juce::int64) bytes.getSize() / 2;
        ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize() - (size_t) cut));
    };
    cutShort ("cut.wav", 2, 16, 1000 * 2 * 2);
    cutShort ("cut.aiff", 1, 24, 1000 * 1 * 3);
   #if JUCE_USE_FLAC
    cutShort ("cut.flac", 2, 16, 0);
   #endif

    const auto out = file ("out").getChildFile ("result.wav").getFullPathName();
    const auto in = input.getFullPathName();

    struct ErrorCase
    {
        const char* problem;
        juce::StringArray arguments;
        std::vector<const char*> messageParts;
    };

    const std::vector<ErrorCase> cases {
        { "missing input", { file ("missing.wav").getFullPathName(), "-o", out }, { "missing.wav", "no such file" } },
        { "input that is not audio", { file ("notes.wav").getFullPathName(), "-o", out }, { "notes.wav", "not a WAV" } },
        { "more than two channels", { file ("surround.wav").getFullPathName(), "-o", out }, { "surround.wav", "3 channels" } },
        { "unknown preset", { "--preset", "warm", in, "-o", out }, { "unknown preset \"warm\"", "did you mean \"Warm\"" } },
        { "unknown parameter ID", { "--set", "compratio=4", in, "-o", out }, { "unknown parameter ID \"compratio\"", "compRatio" } },
        { "parameter ID like none", { "--set", "loudness=4", in, "-o", out }, { "unknown parameter ID \"loudness\"", "inputGain, outputGain" } },
        { "value not a number", { "--set", "satDrive=abc", in, "-o", out }, { "satDrive", "not a number" } },
        { "value NaN", { "--set", "satDrive=nan", in, "-o", out }, { "not a number: \"nan\"" } },
        { "value infinite", { "--set", "satDrive=-inf", in, "-o", out }, { "not a number: \"-inf\"" } },
        { "value missing", { "--set", "satDrive=", in, "-o", out }, { "not a number" } },
        { "decimal comma", { "--set", "satDrive=1,5", in, "-o", out }, { "not a number" } },
        { "output is the input", { in, "-o", in }, { "would overwrite the input" } },
        { "output is a link to the input", { in, "-o", file ("link.wav").getFullPathName() }, { "would overwrite the input" } },
        { "second input unreadable", { in, file ("missing.wav").getFullPathName(), "-o", file ("out").getFullPathName() }, { "missing.wav" } },
        { "state file that is not one", { "--state", file ("state.bin").getFullPathName(), in, "-o", out }, { "not a Quenfield state block" } },
        { "output format unknown", { in, "-o", file ("out.mp3").getFullPathName() }, { "out.mp3", ".wav" } },
        { "bit depth the format lacks", { "--bits", "32", in, "-o", file ("out.aiff").getFullPathName() }, { "cannot have 32 bits" } },
        { "no output", { in }, { "no output" } },
        { "unknown option", { "--gain", "3", in, "-o", out }, { "unknown option --gain" } },
        { "WAV cut short", { file ("cut.wav").getFullPathName(), "-o", out },
          { "cut.wav", "cut short", "promises 1.00 s (44100 samples)", "holds 0.98 s (43100 samples)" } },
        { "AIFF cut short", { file ("cut.aiff").getFullPathName(), "-o", out },
          { "cut.aiff", "cut short", "(44100 samples)", "(43100 samples)" } },
       #if JUCE_USE_FLAC
        { "FLAC cut short", { file ("cut.flac").getFullPathName(), "-o", out }, { "cut.flac", "cut short", "(44100 samples)" } },
       #endif
    };

    const auto before = filesIn (folder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.problem);
        const auto result = run (c.arguments);

        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.out.isEmpty()) << result.out;

        for (auto* part : c.messageParts)
            EXPECT_TRUE (result.err.contains (part)) << result.err;

        EXPECT_EQ (filesIn (folder), before);

        juce::MemoryBlock now;
        input.loadFileAsData (now);
        EXPECT_TRUE (now == inputBytes);
    }
}

// The tool's state block is the plug-in's: a host restores it as it was set, and --state renders
// exactly what the settings that made it rendered.
TEST_F (RenderTool, SavedStateReproducesTheRender)
{
    const auto input = makeInput ("in.wav", 2, 48000.0, 24);
    const auto state = file ("rap.qstate");

    const auto first = run ({ "--preset", "Rap", "--set", "reverbMix=30", "--set", "hpfFreq=123.45", "--set", "inputGain=-3",
                              "--save-state", state.getFullPathName(), input.getFullPathName(), "-o", file ("a.wav").getFullPathName() });
    ASSERT_EQ (first.exitCode, 0) << first.err;

    const auto second = run ({ "--state", state.getFullPathName(), input.getFullPathName(), "-o", file ("b.wav").getFullPathName() });
    ASSERT_EQ (second.exitCode, 0) << second.err;

    EXPECT_EQ (maxDifference (readAudioFile (file ("a.wav")).buffer, readAudioFile (file ("b.wav")).buffer), 0.0);

    juce::MemoryBlock block;
    ASSERT_TRUE (state.loadFileAsData (block));
    QuenfieldAudioProcessor host;
    host.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (host.getCurrentPresetName(), "Rap");
    EXPECT_TRUE (host.isCurrentPresetModified());
    EXPECT_FLOAT_EQ (host.getParameterValue (Parameters::id (Parameters::reverbMix)), 30.0f);
    EXPECT_FLOAT_EQ (host.getParameterValue (Parameters::id (Parameters::hpfFreq)), 123.45f);
    EXPECT_FLOAT_EQ (host.getParameterValue (Parameters::id (Parameters::inputGain)), -3.0f);

    // Saving needs no audio.
    const auto alone = run ({ "--state", state.getFullPathName(), "--save-state", file ("copy.qstate").getFullPathName() });
    ASSERT_EQ (alone.exitCode, 0) << alone.err;
    juce::MemoryBlock copy;
    ASSERT_TRUE (file ("copy.qstate").loadFileAsData (copy));
    EXPECT_TRUE (copy == block);
}

// Several inputs go into one folder under their own names and formats, each keeping its rate,
// channels and bit depth; the summary gives each file's levels, with no progress bar when the
// output is not a terminal.
TEST_F (RenderTool, SeveralFilesKeepNamesFormatsAndLevels)
{
    const auto a = makeInput ("a.wav", 2, 44100.0, 16);
    const auto b = makeInput ("b.aiff", 1, 96000.0, 24);
    const auto dir = file ("rendered");

    const auto result = run ({ "--set", "compBypass=1", "--set", "toneBypass=1", "--set", "characterBypass=1",
                               "--set", "spaceBypass=1", "--set", "outputGain=-6", a.getFullPathName(), b.getFullPathName(),
                               "-o", dir.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto ra = readAudioFile (dir.getChildFile ("a.wav"));
    const auto rb = readAudioFile (dir.getChildFile ("b.aiff"));
    EXPECT_EQ (ra.formatName, "WAV file");
    EXPECT_EQ (rb.formatName, "AIFF file");
    EXPECT_EQ (ra.sampleRate, 44100.0);
    EXPECT_EQ (rb.sampleRate, 96000.0);
    EXPECT_EQ (ra.buffer.getNumChannels(), 2);
    EXPECT_EQ (rb.buffer.getNumChannels(), 1);
    EXPECT_EQ (ra.bitsPerSample, 16);
    EXPECT_EQ (rb.bitsPerSample, 24);
    EXPECT_EQ (filesIn (dir).size(), 2);

    // Every section bypassed: 6 dB down, after the first 20 ms in which the gain stages fade in.
    const auto lines = juce::StringArray::fromLines (result.out.trimEnd());
    ASSERT_EQ (lines.size(), 6) << result.out;
    EXPECT_TRUE (lines[0].startsWith (a.getFullPathName() + " -> ")) << lines[0];
    EXPECT_TRUE (lines[1].contains ("input   peak -6.02 dBFS")) << lines[1];
    EXPECT_TRUE (lines[2].contains ("output  peak -12.02 dBFS")) << lines[2];
    EXPECT_TRUE (lines[3].contains ("96000 Hz, mono, 24-bit")) << lines[3];
    EXPECT_FALSE (result.out.containsChar ('\r'));
}

// A render stopped half-way (Ctrl-C) removes what it had written.
TEST_F (RenderTool, CancelledRenderLeavesNothingBehind)
{
    const auto input = makeInput ("in.wav", 2, 44100.0, 16);

    RenderOptions options;
    ASSERT_TRUE (RenderOptions::parse ({ input.getFullPathName(), "-o", file ("out.wav").getFullPathName() }, options).wasOk());

    std::ostringstream out, err;
    QuenfieldRenderer renderer (options, out, err, false);
    const std::atomic<bool> cancelled { true };
    renderer.setCancelFlag (&cancelled);

    EXPECT_EQ (renderer.run(), 1);
    EXPECT_NE (err.str().find ("cancelled"), std::string::npos);
    EXPECT_EQ (filesIn (folder), juce::StringArray { "in.wav" });
}

// NaN and infinities in a file are counted on the input line, left out of its levels and given to
// the chain as silence; the output holds no such value, whatever the input was.
TEST_F (RenderTool, NonFiniteInputIsCountedAndSilenced)
{
    constexpr double rate = 44100.0;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    struct BadSample
    {
        int channel, index;
        float value;
    };

    struct Case
    {
        const char* name;
        int channels;
        std::vector<BadSample> bad;
        const char* inputLine;   // nullptr: the input line mentions nothing
        bool sameAsSilence;      // the output is the one the file with zeros in their place gives
    };

    std::vector<BadSample> burst;
    for (int i = 0; i < 100; ++i)
        burst.push_back ({ 0, 20000 + i, 3.0e38f });

    const std::vector<Case> cases {
        { "one NaN", 2, { { 0, 22050, nan } }, "input holds 1 non-finite sample (NaN or infinity), treated as silence", true },
        { "one infinity", 2, { { 1, 100, -inf } }, "input holds 1 non-finite sample (NaN or infinity), treated as silence", true },
        { "three, mono, the first sample among them", 1, { { 0, 0, inf }, { 0, 5000, nan }, { 0, 30000, nan } },
          "input holds 3 non-finite samples (NaN or infinity), treated as silence", true },
        { "burst near the float limit", 2, burst, nullptr, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto clean = makeVoiceLike (c.channels, (int) (0.7 * rate), rate);
        auto dirty = clean;

        for (const auto& b : c.bad)
        {
            dirty.setSample (b.channel, b.index, b.value);
            clean.setSample (b.channel, b.index, 0.0f);
        }

        ASSERT_TRUE (writeAudioFile (file ("dirty.wav"), dirty, rate, 32));
        ASSERT_TRUE (writeAudioFile (file ("clean.wav"), clean, rate, 32));

        const auto result = run ({ "--preset", "Wide", file ("dirty.wav").getFullPathName(), "-o", file ("out.wav").getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto lines = juce::StringArray::fromLines (result.out);
        ASSERT_GE (lines.size(), 3) << result.out;
        const auto& inputLine = lines[1];

        // Levels over the finite samples: a finite RMS, and the makeVoiceLike peak of 0.5 where
        // the bad samples are all non-finite.
        const auto levels = inputLine.upToFirstOccurrenceOf (";", false, false);
        EXPECT_FALSE (levels.containsIgnoreCase ("inf") || levels.containsIgnoreCase ("nan")) << inputLine;

        if (c.sameAsSilence)
        {
            EXPECT_TRUE (levels.contains ("peak -6.02 dBFS")) << inputLine;
        }

        if (c.inputLine != nullptr)
            EXPECT_TRUE (inputLine.endsWith (juce::String ("; ") + c.inputLine)) << inputLine;
        else
            EXPECT_FALSE (inputLine.contains ("non-finite")) << inputLine;

        const auto rendered = readAudioFile (file ("out.wav"));
        ASSERT_EQ (rendered.buffer.getNumSamples(), dirty.getNumSamples());

        for (int ch = 0; ch < rendered.buffer.getNumChannels(); ++ch)
            for (int i = 0; i < rendered.buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (rendered.buffer.getSample (ch, i))) << "channel " << ch << ", sample " << i;

        if (c.sameAsSilence)
        {
            const auto reference = run ({ "--preset", "Wide", file ("clean.wav").getFullPathName(), "-o", file ("clean-out.wav").getFullPathName() });
            ASSERT_EQ (reference.exitCode, 0) << reference.err;
            EXPECT_EQ (maxDifference (rendered.buffer, readAudioFile (file ("clean-out.wav")).buffer), 0.0);
        }
    }
}
