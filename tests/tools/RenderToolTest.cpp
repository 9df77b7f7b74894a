// quenfield-render, run as a user runs it (the built program, with its own HOME) and, where a
// test needs to reach inside, in-process.
#include <gtest/gtest.h>

#include "LoudnessMeter.h"
#include "QuenfieldRenderer.h"
#include "RenderTestSupport.h"

#include <limits>
#include <sstream>
#include <thread>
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
        QuenfieldAudioProcessor().presets.getStore().getPresetsFolder().deleteRecursively();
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

    // MP3 files come from Debian's encoder: the framework writes none.
    bool encodeMp3 (const juce::File& wav, const juce::File& mp3, juce::StringArray options = {}) const
    {
        options.addArray ({ "--quiet", wav.getFullPathName(), mp3.getFullPathName() });
        const auto result = runTool ("/usr/bin/lame", options, home());
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return result.exitCode == 0 && mp3.existsAsFile();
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
    ASSERT_TRUE (p.presets.saveUserPreset (name));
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
              p.presets.loadFactoryPreset ("Warm");
              p.setParameterValue (Parameters::id (Parameters::satDrive), 9.0f);
              p.setParameterValue (Parameters::id (Parameters::width), 150.0f);
          },
          300, true, 2, 32, 0.0, nullptr },
        { "mono 24-bit AIFF, out-of-range value clamped", "mono.aiff", 1, 44100.0, 24, "out.aif",
          { "--preset", "Podcast", "--set", "compRatio=50", "--set=inputGain=6" },
          [] (QuenfieldAudioProcessor& p) {
              p.presets.loadFactoryPreset ("Podcast");
              p.setParameterValue (Parameters::id (Parameters::compRatio), 20.0f);
              p.setParameterValue (Parameters::id (Parameters::inputGain), 6.0f);
          },
          512, false, 1, 24, 1.5 * lsb24, "compRatio=50 is outside its range 1 to 20: clamped to 20" },
        { "user preset from the plug-in's folder", "user.wav", 2, 44100.0, 32, "out.wav",
          { "--preset", "My Voice", "--block", "64" },
          [] (QuenfieldAudioProcessor& p) { ASSERT_TRUE (p.presets.loadUserPreset ("My Voice")); },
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
              p.presets.loadFactoryPreset ("Rap");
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

    // Compressed recordings cut in half, and an Ogg file with a few bytes changed in its middle.
    const auto halve = [&] (const juce::File& f)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (f.loadFileAsData (bytes));
        ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize() / 2));
    };
    makeInput ("cut.ogg", 2, 44100.0, 16, 1.0);
    halve (file ("cut.ogg"));
    makeInput ("bad.ogg", 2, 44100.0, 16, 1.0);
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file ("bad.ogg").loadFileAsData (bytes));
        for (size_t i = bytes.getSize() / 2; i < bytes.getSize() / 2 + 8; ++i)
            bytes[i] = (char) (bytes[i] ^ 0x5a);
        ASSERT_TRUE (file ("bad.ogg").replaceWithData (bytes.getData(), bytes.getSize()));
    }
    ASSERT_TRUE (encodeMp3 (makeInput ("for-mp3.wav", 2, 44100.0, 16, 1.0), file ("cut.mp3")));
    file ("for-mp3.wav").deleteFile();
    halve (file ("cut.mp3"));

    const auto out = file ("out").getChildFile ("result.wav").getFullPathName();
    const auto in = input.getFullPathName();

    struct ErrorCase
    {
        const char* problem;
        juce::StringArray arguments;
        std::vector<const char*> messageParts;
        int status = 0;   // 0: any failure; 2 for a command-line error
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
        { "MP3 cut short", { file ("cut.mp3").getFullPathName(), "-o", out }, { "cut.mp3", "cut short", "promises" } },
        { "Ogg cut short", { file ("cut.ogg").getFullPathName(), "-o", out }, { "cut.ogg", "cut short", "does not end the stream" } },
        { "Ogg damaged", { file ("bad.ogg").getFullPathName(), "-o", out }, { "bad.ogg", "damaged", "not part of a valid Ogg page" } },
        { "bits for Ogg output", { "--bits", "16", in, "-o", file ("out.ogg").getFullPathName() }, { "no bit depth" } },
        { "loudness not a number", { "--loudness", "loud", in, "-o", out }, { "--loudness needs", "-70 to 0", "\"loud\"" }, 2 },
        { "loudness above 0", { "--loudness", "3", in, "-o", out }, { "--loudness needs", "\"3\"" }, 2 },
        { "loudness below -70", { "--loudness=-71", in, "-o", out }, { "--loudness needs", "\"-71\"" }, 2 },
        { "loudness NaN", { "--loudness", "nan", in, "-o", out }, { "--loudness needs" }, 2 },
        { "true peak above 0", { "--loudness", "-16", "--true-peak", "0.5", in, "-o", out }, { "--true-peak needs", "-20 to 0" }, 2 },
        { "true peak below -20", { "--loudness", "-16", "--true-peak", "-21", in, "-o", out }, { "--true-peak needs" }, 2 },
        { "true peak without a target", { "--true-peak", "-2", in, "-o", out }, { "--true-peak needs --loudness" }, 2 },
        { "jobs 0", { "--jobs", "0", in, "-o", out }, { "--jobs needs", "\"0\"" }, 2 },
        { "jobs not a number", { "-j", "two", in, "-o", out }, { "-j needs", "\"two\"" }, 2 },
        { "jobs negative", { "--jobs=-1", in, "-o", out }, { "--jobs needs" }, 2 },
    };

    const auto before = filesIn (folder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.problem);
        const auto result = run (c.arguments);

        EXPECT_NE (result.exitCode, 0);
        if (c.status != 0)
        {
            EXPECT_EQ (result.exitCode, c.status);
        }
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
    EXPECT_EQ (host.presets.getCurrentPresetName(), "Rap");
    EXPECT_TRUE (host.presets.isCurrentPresetModified());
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

// Ctrl-C in a batch rendering several files at once, each with a second pass: every file being
// written is removed, and the files not yet started are never begun.
TEST_F (RenderTool, CancelledBatchLeavesNoPartialFile)
{
    RenderOptions options;
    juce::StringArray arguments { "--jobs", "2", "--loudness", "-16" };
    for (const auto* name : { "a.wav", "b.wav", "c.wav", "d.wav" })
        arguments.add (makeInput (name, 2, 48000.0, 16, 10.0).getFullPathName());
    const auto dir = file ("out");
    arguments.addArray ({ "-o", dir.getFullPathName() });
    ASSERT_TRUE (RenderOptions::parse (arguments, options).wasOk());

    // Ctrl-C as soon as the first output is being written.
    std::atomic<bool> cancelled { false }, finished { false };
    std::thread user ([&]
    {
        while (! finished && dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).isEmpty())
            std::this_thread::yield();

        cancelled = true;
    });

    std::ostringstream out, err;
    QuenfieldRenderer renderer (options, out, err, false);
    renderer.setCancelFlag (&cancelled);
    const int status = renderer.run();
    finished = true;
    user.join();

    EXPECT_EQ (status, 1);
    EXPECT_TRUE (cancelled);
    EXPECT_NE (err.str().find ("files were not rendered"), std::string::npos) << err.str();
    EXPECT_EQ (out.str(), "");
    EXPECT_EQ (filesIn (dir), juce::StringArray());
}

// In a batch, an input that cannot be rendered is that file's error: the others are rendered, the
// report names it, and the status says that something failed.
TEST_F (RenderTool, UnreadableFilesInABatchLeaveTheOthersRendered)
{
    makeInput ("a.wav", 2, 44100.0, 16, 0.5);
    makeInput ("z.wav", 1, 44100.0, 24, 0.5);
    file ("notes.wav").replaceWithText ("not audio at all\n");
    writeAudioFile (file ("surround.wav"), makeVoiceLike (3, 4410, 44100.0), 44100.0, 16);
    {
        const auto f = makeInput ("cut.wav", 2, 44100.0, 16, 1.0);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (f.loadFileAsData (bytes));
        ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize() - 4000));
    }

    const auto dir = file ("out");
    const auto report = file ("report.json");
    juce::StringArray arguments { "--report", report.getFullPathName() };
    for (const auto* name : { "a.wav", "missing.wav", "notes.wav", "surround.wav", "cut.wav", "z.wav" })
        arguments.add (file (name).getFullPathName());
    arguments.addArray ({ "-o", dir.getFullPathName() });

    const auto result = run (arguments);

    EXPECT_EQ (result.exitCode, 1);
    for (const auto* part : { "missing.wav: no such file", "notes.wav: not a WAV", "surround.wav has 3 channels", "cut.wav: the file is cut short" })
        EXPECT_TRUE (result.err.contains (part)) << part << "\n" << result.err;
    EXPECT_EQ (filesIn (dir), (juce::StringArray { "out/a.wav", "out/z.wav" }));

    const auto json = juce::JSON::parse (report.loadFileAsString());
    ASSERT_EQ (json["files"].size(), 6);
    for (int i : { 0, 5 })
    {
        EXPECT_TRUE (json["files"][i]["error"].isVoid()) << i;
        EXPECT_TRUE (json["files"][i].hasProperty ("outputLevels")) << i;
    }
    for (int i : { 1, 2, 3, 4 })
    {
        EXPECT_FALSE (json["files"][i]["error"].toString().isEmpty()) << i;
        EXPECT_FALSE (json["files"][i].hasProperty ("sampleRate")) << i;
    }
}

// A file that fails while the batch renders (here: taken away after the batch was checked) is
// reported on its own, in the report too; the files after it are still rendered, and the status
// says that something failed.
TEST_F (RenderTool, FileFailingInABatchLeavesTheOthersRendered)
{
    RenderOptions options;
    const auto dir = file ("out");
    const auto report = file ("report.json");
    juce::StringArray arguments { "--jobs", "1", "--loudness", "-20", "--report", report.getFullPathName() };
    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        arguments.add (makeInput (name, 2, 48000.0, 16, 1.0).getFullPathName());
    arguments.addArray ({ "-o", dir.getFullPathName() });
    ASSERT_TRUE (RenderOptions::parse (arguments, options).wasOk());

    std::ostringstream out, err;
    QuenfieldRenderer renderer (options, out, err, false);
    // b.wav goes once the batch has been checked, before any file renders.
    renderer.setBeforeRendering ([&] { file ("b.wav").deleteFile(); });
    const int status = renderer.run();

    EXPECT_EQ (status, 1);
    EXPECT_NE (err.str().find ("cannot read " + file ("b.wav").getFullPathName().toStdString() + " any more"), std::string::npos)
        << err.str();
    EXPECT_EQ (filesIn (dir), (juce::StringArray { "out/a.wav", "out/c.wav" }));
    EXPECT_EQ (juce::StringArray::fromLines (juce::String (out.str()).trimEnd()).size(), 8) << out.str();

    const auto json = juce::JSON::parse (report.loadFileAsString());
    ASSERT_EQ (json["files"].size(), 3);
    EXPECT_TRUE (json["files"][0]["error"].isVoid());
    EXPECT_TRUE (json["files"][1]["error"].toString().contains ("any more"));
    EXPECT_FALSE (json["files"][1].hasProperty ("outputLevels"));
    EXPECT_TRUE (json["files"][2]["error"].isVoid());
}

namespace
{
juce::StringArray lines (const juce::String& text)
{
    return juce::StringArray::fromLines (text.trimEnd());
}

LoudnessMeter::Figures measureFile (const juce::File& f)
{
    const auto audio = readAudioFile (f);
    LoudnessMeter meter (audio.buffer.getNumChannels(), audio.sampleRate);
    meter.add (audio.buffer, audio.buffer.getNumSamples());
    return meter.getFigures();
}
} // namespace

// --loudness scales the rendered audio to the target, as measured again on the written file; the
// true-peak ceiling stops the gain, and the summary says by how much the target was missed;
// silence and near-silence are left as they are, with a warning.
TEST_F (RenderTool, LoudnessTargetsAndTheTruePeakCeiling)
{
    enum class Expect { reached, stopped, leftAlone };

    struct Case
    {
        const char* name;
        int channels, bits;
        float amplitude;   // of the voice-like input; 0 for digital silence
        juce::StringArray arguments;
        Expect expect;
        double target, ceiling;
        const char* summaryPart;
    };

    const std::vector<Case> cases {
        { "quiet stereo up to -16", 2, 24, 0.05f, { "--loudness", "-16" }, Expect::reached, -16.0, -1.0, "to reach -16.0 LUFS" },
        { "mono to -19, 16-bit", 1, 16, 0.1f, { "--loudness=-19" }, Expect::reached, -19.0, -1.0, "to reach -19.0 LUFS" },
        { "loud down to -23", 2, 32, 0.9f, { "--loudness", "-23", "--true-peak", "-2" }, Expect::reached, -23.0, -2.0, "gain    -" },
        { "too loud a target: stopped at -1 dBTP", 2, 24, 0.5f, { "--loudness", "-3" }, Expect::stopped, -3.0, -1.0,
          "stopped at the true-peak ceiling of -1.0 dBTP" },
        { "a ceiling of its own: stopped at -6 dBTP", 2, 32, 0.5f, { "--loudness", "-9", "--true-peak", "-6" }, Expect::stopped,
          -9.0, -6.0, "stopped at the true-peak ceiling of -6.0 dBTP" },
        { "digital silence", 2, 16, 0.0f, { "--loudness", "-16" }, Expect::leftAlone, -16.0, -1.0, "no gain" },
        { "below the gate (-90 dBFS)", 1, 32, 3.0e-5f, { "--loudness", "-16" }, Expect::leftAlone, -16.0, -1.0, "no gain" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto signal = makeVoiceLike (c.channels, 3 * 48000, 48000.0, juce::jmax (c.amplitude, 1.0e-6f));
        if (c.amplitude <= 0.0f)
            signal.clear();

        const auto input = file ("in.wav");
        ASSERT_TRUE (writeAudioFile (input, signal, 48000.0, c.bits));

        auto arguments = c.arguments;
        arguments.addArray ({ input.getFullPathName(), "-o", file ("out.wav").getFullPathName() });
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto lines = juce::StringArray::fromLines (result.out.trimEnd());
        ASSERT_EQ (lines.size(), 4) << result.out;
        EXPECT_TRUE (lines[3].contains (c.summaryPart)) << lines[3];

        const auto measured = measureFile (file ("out.wav"));
        std::cout << "  " << c.name << ": " << lines[3] << "; measured " << LoudnessMeter::integratedText (measured)
                  << ", true peak " << juce::String (measured.truePeak, 2) << " dBTP" << std::endl;

        switch (c.expect)
        {
            case Expect::reached:
                EXPECT_NEAR (measured.integrated, c.target, 0.1);
                EXPECT_LE (measured.truePeak, c.ceiling + 0.01);
                EXPECT_FALSE (result.err.contains ("warning")) << result.err;
                break;

            case Expect::stopped:
            {
                EXPECT_NEAR (measured.truePeak, c.ceiling, 0.02);
                EXPECT_LT (measured.integrated, c.target - 0.5);

                // "... 2.3 LU short of -3.0 LUFS": the shortfall it gives is the one measured.
                const auto shortBy = lines[3].fromLastOccurrenceOf (": ", false, false).getDoubleValue();
                EXPECT_NEAR (shortBy, c.target - measured.integrated, 0.15) << lines[3];
                break;
            }

            case Expect::leftAlone:
            {
                EXPECT_TRUE (result.err.contains ("is left as it is")) << result.err;

                // Exactly what a render without a target writes.
                const auto plain = run ({ input.getFullPathName(), "-o", file ("plain.wav").getFullPathName() });
                ASSERT_EQ (plain.exitCode, 0) << plain.err;
                juce::MemoryBlock a, b;
                ASSERT_TRUE (file ("out.wav").loadFileAsData (a) && file ("plain.wav").loadFileAsData (b));
                EXPECT_TRUE (a == b);
                break;
            }
        }
    }
}

// Files rendered at once are each what a one-at-a-time run writes, to the byte, in every format
// and through the second pass of a loudness target; every file gets its summary, in the inputs'
// order. An MP3 recording comes out as WAV.
TEST_F (RenderTool, ParallelRenderWritesWhatASerialOneWrites)
{
    juce::Array<juce::File> inputs { makeInput ("a.wav", 2, 44100.0, 16, 2.0), makeInput ("b.aiff", 1, 96000.0, 24, 1.0),
                                     makeInput ("c.ogg", 2, 48000.0, 32, 2.0), makeInput ("d.wav", 1, 22050.0, 32, 1.5) };
   #if JUCE_USE_FLAC
    inputs.add (makeInput ("e.flac", 2, 48000.0, 16, 1.0));
   #endif
    ASSERT_TRUE (encodeMp3 (makeInput ("f-source.wav", 2, 44100.0, 16, 1.5), file ("f.mp3")));
    inputs.add (file ("f.mp3"));

    const auto renderInto = [&] (const juce::String& folderName, const juce::String& jobs)
    {
        juce::StringArray arguments { "--preset", "Wide", "--tail", "--loudness", "-18", "--jobs", jobs };
        for (const auto& f : inputs)
            arguments.add (f.getFullPathName());
        arguments.addArray ({ "-o", file (folderName).getFullPathName() });
        return run (arguments);
    };

    const auto serial = renderInto ("serial", "1");
    const auto parallel = renderInto ("parallel", "4");
    ASSERT_EQ (serial.exitCode, 0) << serial.err;
    ASSERT_EQ (parallel.exitCode, 0) << parallel.err;

    // The same text too, in the order of the inputs.
    EXPECT_EQ (serial.out.replace ("/serial/", "/parallel/"), parallel.out);

    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.getFileName().toStdString());
        juce::MemoryBlock one, many;
        const auto name = input.hasFileExtension ("mp3") ? input.withFileExtension ("wav").getFileName() : input.getFileName();
        ASSERT_TRUE (file ("serial").getChildFile (name).loadFileAsData (one));
        ASSERT_TRUE (file ("parallel").getChildFile (name).loadFileAsData (many));
        EXPECT_GT (one.getSize(), 1000u);
        EXPECT_TRUE (one == many);
        EXPECT_TRUE (parallel.out.contains (input.getFullPathName() + " -> " + file ("parallel").getChildFile (name).getFullPathName()))
            << parallel.out;
    }

    EXPECT_EQ (juce::StringArray::fromLines (parallel.out.trimEnd()).size(), 4 * inputs.size()) << parallel.out;
}

// Ogg Vorbis written and read back, MP3 read (MPEG-1 at 44.1 kHz, and MPEG-2 at 22.05 kHz, whose
// frames hold half as many samples): the renderer reads what the framework decodes, and what it
// writes as Ogg Vorbis decodes close to the chain's output.
TEST_F (RenderTool, OggAndMp3RoundTrips)
{
    const auto power = [] (const juce::AudioBuffer<float>& b)
    {
        double sum = 0.0;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
        return sum;
    };

    const auto config = [] (QuenfieldAudioProcessor& p) { p.presets.loadFactoryPreset ("Podcast"); };

    // WAV -> Ogg: the same length, and within 20 dB of the chain's output (Vorbis is lossy).
    const auto voice = makeInput ("voice.wav", 2, 48000.0, 24, 2.0);
    const auto toOgg = run ({ "--preset", "Podcast", voice.getFullPathName(), "-o", file ("voice.ogg").getFullPathName() });
    ASSERT_EQ (toOgg.exitCode, 0) << toOgg.err;
    EXPECT_TRUE (toOgg.out.contains ("stereo, Ogg Vorbis ~160 kbps")) << toOgg.out;

    const auto ogg = readAudioFile (file ("voice.ogg"));
    EXPECT_EQ (ogg.formatName, "Ogg-Vorbis file");
    EXPECT_EQ (ogg.sampleRate, 48000.0);
    const auto expected = processLikeAHost (readAudioFile (voice).buffer, 48000.0, 512, false, 2, config);
    ASSERT_EQ (ogg.buffer.getNumSamples(), expected.getNumSamples());
    auto error = ogg.buffer;
    for (int ch = 0; ch < 2; ++ch)
        error.addFrom (ch, 0, expected, ch, 0, expected.getNumSamples(), -1.0f);
    EXPECT_LT (10.0 * std::log10 (power (error) / power (expected)), -20.0);

    // Ogg, MP3 -> WAV: sample for sample what the chain makes of the decoded file.
    struct Case
    {
        const char* name;
        juce::File input;
        double rate;
        int channels;
    };

    ASSERT_TRUE (encodeMp3 (makeInput ("for-mp3.wav", 2, 44100.0, 16, 2.0), file ("voice.mp3")));
    ASSERT_TRUE (encodeMp3 (makeInput ("for-mp3-lsf.wav", 1, 22050.0, 16, 2.0), file ("voice-lsf.mp3")));

    const std::vector<Case> cases {
        { "Ogg Vorbis", file ("voice.ogg"), 48000.0, 2 },
        { "MP3, MPEG-1", file ("voice.mp3"), 44100.0, 2 },
        { "MP3, MPEG-2", file ("voice-lsf.mp3"), 22050.0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = run ({ "--preset", "Podcast", "--bits", "32", c.input.getFullPathName(), "-o", file ("back.wav").getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto rendered = readAudioFile (file ("back.wav"));
        EXPECT_EQ (rendered.sampleRate, c.rate);
        ASSERT_EQ (rendered.buffer.getNumChannels(), c.channels);

        // 2 s plus the encoder's delay and padding, never more than a few frames.
        const int length = rendered.buffer.getNumSamples();
        EXPECT_GE (length, (int) (2.0 * c.rate));
        EXPECT_LE (length, (int) (2.0 * c.rate) + 4 * 1152);

        auto decoded = readAudioFile (c.input).buffer;
        decoded.setSize (decoded.getNumChannels(), length, true, true);
        EXPECT_EQ (maxDifference (rendered.buffer, processLikeAHost (decoded, c.rate, 512, false, c.channels, config)), 0.0);

        // The decoded input is the voice at its level: peak 0.5 (-6.02 dBFS), give or take the codec.
        const auto inputPeak = lines (result.out)[1].fromFirstOccurrenceOf ("peak ", false, false).getDoubleValue();
        EXPECT_NEAR (inputPeak, -6.02, 1.0) << result.out;
    }
}

// --report writes every file's paths, format, levels, loudness and warnings as JSON, which reads
// back into the figures the summaries print.
TEST_F (RenderTool, ReportHoldsEveryFile)
{
    const auto voice = makeInput ("voice.wav", 2, 48000.0, 24, 3.0);
    juce::AudioBuffer<float> silence (1, 44100);
    silence.clear();
    ASSERT_TRUE (writeAudioFile (file ("silence.wav"), silence, 44100.0, 16));

    const auto report = file ("report.json");
    const auto result = run ({ "--loudness", "-16", "--report", report.getFullPathName(), voice.getFullPathName(),
                               file ("silence.wav").getFullPathName(), "-o", file ("out").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto json = juce::JSON::parse (report.loadFileAsString());
    const auto* files = json["files"].getArray();
    ASSERT_NE (files, nullptr) << report.loadFileAsString();
    ASSERT_EQ (files->size(), 2);

    const auto& v = (*files)[0];
    EXPECT_EQ (v["input"].toString(), voice.getFullPathName());
    EXPECT_EQ (v["output"].toString(), file ("out").getChildFile ("voice.wav").getFullPathName());
    EXPECT_EQ ((double) v["sampleRate"], 48000.0);
    EXPECT_EQ ((int) v["channels"], 2);
    EXPECT_NEAR ((double) v["durationSeconds"], 3.0, 1.0e-6);
    EXPECT_NEAR ((double) v["inputLevels"]["peakDbfs"], -6.02, 0.005);
    EXPECT_NEAR ((double) v["outputLevels"]["integratedLufs"], -16.0, 0.1);
    EXPECT_LE ((double) v["outputLevels"]["truePeakDbtp"], -1.0);
    EXPECT_TRUE (v["inputLevels"]["loudnessRangeLu"].isDouble());
    EXPECT_EQ (v["loudness"]["outcome"].toString(), "reached");
    EXPECT_TRUE (result.out.contains ("loudness " + juce::String ((double) v["inputLevels"]["integratedLufs"], 1) + " LUFS"))
        << result.out;
    EXPECT_EQ (v["warnings"].size(), 0);
    EXPECT_TRUE (v["error"].isVoid());

    // Silence has no loudness (null, not a number JSON lacks) and a warning.
    const auto& s = (*files)[1];
    EXPECT_EQ ((int) s["channels"], 1);
    EXPECT_TRUE (s["outputLevels"]["integratedLufs"].isVoid());
    EXPECT_TRUE (s["outputLevels"]["peakDbfs"].isVoid());
    EXPECT_EQ (s["loudness"]["outcome"].toString(), "tooQuiet");
    ASSERT_EQ (s["warnings"].size(), 1);
    EXPECT_TRUE (s["warnings"][0].toString().contains ("is left as it is"));
}

// MP3 damage: where the encoder's header gives the length, frames that do not decode make the
// file refused; where it does not, the damage the decoder skips over without a word is rendered
// as it decodes, with a warning.
TEST_F (RenderTool, DamagedMp3IsRefusedOrRenderedWithAWarning)
{
    const auto source = makeInput ("source.wav", 2, 44100.0, 16, 2.0);
    ASSERT_TRUE (encodeMp3 (source, file ("whole.mp3")));
    ASSERT_TRUE (encodeMp3 (source, file ("untagged.mp3"), { "-t" }));   // no header with the length

    const auto changed = [&] (const juce::String& from, const juce::String& to, const std::function<void (juce::MemoryBlock&)>& change)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file (from).loadFileAsData (bytes));
        change (bytes);
        ASSERT_TRUE (file (to).replaceWithData (bytes.getData(), bytes.getSize()));
    };
    const auto garble = [] (juce::MemoryBlock& b)
    {
        for (size_t i = b.getSize() / 2; i < b.getSize() / 2 + 400; ++i)
            b[i] = (char) (b[i] * 7 + 13);
    };
    changed ("untagged.mp3", "untagged-cut.mp3", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() / 2 + 11); });
    changed ("untagged.mp3", "untagged-garbled.mp3", garble);
    changed ("whole.mp3", "garbled.mp3", garble);

    struct Case
    {
        const char* name;
        int status;
        const char* message;   // nullptr: no warning
    };

    const std::vector<Case> cases {
        { "whole.mp3", 0, nullptr },
        { "untagged.mp3", 0, nullptr },
        { "untagged-cut.mp3", 0, "untagged-cut.mp3 may be cut short: it ends inside an MP3 frame" },
        { "untagged-garbled.mp3", 0, "of its bytes lie between its MP3 frames, which the decoder skips" },
        { "garbled.mp3", 1, "garbled.mp3: the file is cut short or damaged; its header promises 2.04 s" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file ("out.wav").deleteFile();
        const auto result = run ({ file (c.name).getFullPathName(), "-o", file ("out.wav").getFullPathName() });
        EXPECT_EQ (result.exitCode, c.status) << result.err;
        EXPECT_EQ (file ("out.wav").existsAsFile(), c.status == 0);

        if (c.message != nullptr)
        {
            EXPECT_TRUE (result.err.contains (c.message)) << result.err;
        }
        else
        {
            EXPECT_FALSE (result.err.contains ("warning")) << result.err;
        }
    }
}
