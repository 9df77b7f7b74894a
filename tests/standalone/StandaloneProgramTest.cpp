// The built standalone program as a person runs it: on a JACK server started here with the dummy
// backend (no sound card needed), in a window on the virtual display, with audio sent through it
// by JACK clients of the test; then with the server going away, and with no audio device at all.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#include "dsp/ExactlyEqual.h"
#include "processor/QuenfieldAudioProcessor.h"
#include "ScreenCapture.h"

#ifndef QUENFIELD_STANDALONE_PATH
 #error "QUENFIELD_STANDALONE_PATH must name the built program"
#endif
#ifndef QUENFIELD_SCREENSHOT_DIR
 #error "QUENFIELD_SCREENSHOT_DIR must name the folder for the pictures"
#endif

extern char** environ;

namespace
{
constexpr int sampleRate = 48000, period = 512;

bool waitUntil (std::function<bool()> condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (50);
    }

    return true;
}

int occurrences (const juce::String& text, const juce::String& what)
{
    int count = 0;
    for (int i = text.indexOf (what); i >= 0; i = text.indexOf (i + 1, what))
        ++count;
    return count;
}

//==============================================================================
// A program started with extra environment variables; its output goes to a file.
class Program
{
public:
    Program (const juce::StringArray& command, const juce::StringPairArray& environment, const juce::File& logFile)
        : log (logFile)
    {
        // Everything exec needs is made before fork: only async-signal-safe calls after it.
        std::vector<std::string> args, env;
        for (const auto& a : command)
            args.push_back (a.toStdString());

        for (char** e = environ; *e != nullptr; ++e)
        {
            const juce::String entry (*e);
            if (! environment.containsKey (entry.upToFirstOccurrenceOf ("=", false, false)))
                env.push_back (entry.toStdString());
        }

        for (const auto& key : environment.getAllKeys())
            env.push_back ((key + "=" + environment[key]).toStdString());

        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back (a.data());
        for (auto& e : env) envp.push_back (e.data());
        argv.push_back (nullptr);
        envp.push_back (nullptr);

        const auto logPath = log.getFullPathName().toStdString();
        pid = ::fork();

        if (pid == 0)
        {
            const int fd = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2 (fd, 1);
            ::dup2 (fd, 2);
            ::execvpe (argv[0], argv.data(), envp.data());
            ::_exit (127);
        }
    }

    // Asked to quit first: a JACK server killed outright leaves its entry in the machine's server
    // registry, which holds only a few.
    ~Program()
    {
        if (isRunning())
        {
            signal (SIGTERM);

            if (! waitForExit (10000).has_value())
            {
                signal (SIGKILL);
                waitForExit (5000);
            }
        }
    }

    bool isRunning()
    {
        if (exited)
            return false;

        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            exited = true;
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -WTERMSIG (status);
            return false;
        }

        return true;
    }

    void signal (int number)  { ::kill (pid, number); }

    // The exit status, or minus the signal that ended it; nothing if it is still running.
    std::optional<int> waitForExit (int timeoutMs)
    {
        waitUntil ([this] { return ! isRunning(); }, timeoutMs);
        return exited ? std::optional<int> (exitCode) : std::nullopt;
    }

    juce::String output() const  { return log.loadFileAsString(); }

    bool waitForOutput (const juce::String& text, int timeoutMs)
    {
        return waitUntil ([&] { return output().contains (text); }, timeoutMs);
    }

    const juce::File log;

private:
    pid_t pid = -1;
    bool exited = false;
    int exitCode = 0;
};

//==============================================================================
jack_client_t* openClient (const juce::String& name, const juce::String& server)
{
    jack_status_t status {};
    return jack_client_open (name.toRawUTF8(), (jack_options_t) (JackNoStartServer | JackServerName), &status,
                             server.toRawUTF8());
}

// The signal sent through the program, as a function of the sample's index.
float inputSample (int channel, juce::int64 index)
{
    const auto t = (double) index / sampleRate;
    const auto twoPi = juce::MathConstants<double>::twoPi;
    return channel == 0 ? (float) (0.4 * std::sin (twoPi * 150.0 * t) + 0.2 * std::sin (twoPi * 3100.0 * t))
                        : (float) (0.3 * std::sin (twoPi * 440.0 * t));
}

// Two JACK clients of the test: "qf-source" plays the signal into the program, "qf-sink" records
// what comes out, block by block, with each block's JACK frame time.
class AudioLoop
{
public:
    static constexpr int capacity = 1500;

    explicit AudioLoop (const juce::String& server)
        : source (openClient ("qf-source", server)), sink (openClient ("qf-sink", server))
    {
        if (source == nullptr || sink == nullptr)
            return;

        for (int ch = 0; ch < 2; ++ch)
        {
            outs[(size_t) ch] = jack_port_register (source, ("out_" + std::to_string (ch + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            ins[(size_t) ch] = jack_port_register (sink, ("in_" + std::to_string (ch + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            recorded[(size_t) ch].resize ((size_t) capacity * period);
        }

        frames.resize (capacity);
        jack_set_process_callback (source, [] (jack_nframes_t n, void* self) { return static_cast<AudioLoop*> (self)->play (n); }, this);
        jack_set_process_callback (sink, [] (jack_nframes_t n, void* self) { return static_cast<AudioLoop*> (self)->record (n); }, this);
        jack_activate (source);
        jack_activate (sink);
    }

    ~AudioLoop()
    {
        for (auto* client : { source, sink })
        {
            if (client != nullptr)
            {
                jack_deactivate (client);
                jack_client_close (client);
            }
        }
    }

    bool isOpen() const  { return source != nullptr && sink != nullptr; }

    bool hasPorts (const juce::String& program) const
    {
        for (const auto* port : { ":in_1", ":in_2", ":out_1", ":out_2" })
            if (jack_port_by_name (source, (program + port).toRawUTF8()) == nullptr)
                return false;

        return true;
    }

    bool connectThrough (const juce::String& program)
    {
        bool ok = true;
        for (int ch = 1; ch <= 2; ++ch)
        {
            const auto n = juce::String (ch);
            ok = ok && jack_connect (source, ("qf-source:out_" + n).toRawUTF8(), (program + ":in_" + n).toRawUTF8()) == 0;
            ok = ok && jack_connect (sink, (program + ":out_" + n).toRawUTF8(), ("qf-sink:in_" + n).toRawUTF8()) == 0;
        }
        return ok;
    }

    // The signal starts with the next block; it is indexed from there.
    void startPlaying()  { playing = true; }
    void startRecording()  { count = 0; recording = true; }
    void stopRecording()  { recording = false; }

    int blocksRecorded() const  { return count.load(); }
    jack_nframes_t frameOf (int block) const  { return frames[(size_t) block]; }
    const float* block (int channel, int index) const  { return recorded[(size_t) channel].data() + (size_t) index * period; }
    jack_nframes_t signalStart() const  { return startFrame.load(); }

private:
    int play (jack_nframes_t n)
    {
        const auto frame = jack_last_frame_time (source);

        if (playing && ! started)
        {
            startFrame = frame;
            started = true;
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (outs[(size_t) ch], n));
            for (jack_nframes_t i = 0; i < n; ++i)
                out[i] = started ? inputSample (ch, (juce::int64) (frame - startFrame.load()) + i) : 0.0f;
        }

        return 0;
    }

    int record (jack_nframes_t n)
    {
        const auto index = count.load();

        if (recording && index < capacity && (int) n == period)
        {
            frames[(size_t) index] = jack_last_frame_time (sink);
            for (int ch = 0; ch < 2; ++ch)
                std::memcpy (recorded[(size_t) ch].data() + (size_t) index * period,
                             jack_port_get_buffer (ins[(size_t) ch], n), sizeof (float) * n);
            count = index + 1;
        }

        return 0;
    }

    jack_client_t* source = nullptr;
    jack_client_t* sink = nullptr;
    std::array<jack_port_t*, 2> outs {}, ins {};
    std::array<std::vector<float>, 2> recorded;
    std::vector<jack_nframes_t> frames;
    std::atomic<bool> playing { false }, recording { false };
    bool started = false;
    std::atomic<jack_nframes_t> startFrame { 0 };
    std::atomic<int> count { 0 };
};

//==============================================================================
struct StandaloneProgram : testing::Test
{
    static void SetUpTestSuite()
    {
        // The test's own probes for a starting server would fill the log with libjack's complaints.
        jack_set_error_function ([] (const char*) {});
        jack_set_info_function ([] (const char*) {});
    }

    void SetUp() override
    {
        const auto name = juce::String (testing::UnitTest::GetInstance()->current_test_info()->name());
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
        ASSERT_TRUE (folder.getChildFile ("home").createDirectory());

        // No sound card for ALSA, whatever the machine has: an empty configuration defines none.
        folder.getChildFile ("alsa.conf").replaceWithText ("\n");

        serverName = "quenfield-test-" + juce::String (::getpid()) + "-" + name;
        settingsFile = folder.getChildFile ("home/.config/Marrowgate/Quenfield/Quenfield.settings");
    }

    void startServer()
    {
        server = std::make_unique<Program> (juce::StringArray { "jackd", "--no-realtime", "--sync", "--name", serverName,
                                                                "-d", "dummy", "-r", juce::String (sampleRate),
                                                                "-p", juce::String (period) },
                                            juce::StringPairArray(), folder.getChildFile ("jackd.log"));

        const auto up = waitUntil ([this]
        {
            if (auto* probe = openClient ("qf-probe", serverName))
                return jack_client_close (probe), true;
            return false;
        }, 20000);

        ASSERT_TRUE (up) << "jackd did not start:\n" << server->output();
    }

    void startProgram (const juce::String& logName = "program.log")
    {
        juce::StringPairArray environment;
        environment.set ("HOME", folder.getChildFile ("home").getFullPathName());
        environment.set ("JACK_DEFAULT_SERVER", serverName);
        environment.set ("JACK_NO_START_SERVER", "1");
        environment.set ("ALSA_CONFIG_PATH", folder.getChildFile ("alsa.conf").getFullPathName());

        program = std::make_unique<Program> (juce::StringArray { QUENFIELD_STANDALONE_PATH }, environment,
                                             folder.getChildFile (logName));
    }

    // Asks the program to quit as a desktop session does, and expects it to go cleanly.
    void quitProgram (int signalNumber)
    {
        program->signal (signalNumber);
        const auto code = program->waitForExit (20000);
        ASSERT_TRUE (code.has_value()) << "the program did not quit";
        EXPECT_EQ (*code, 0) << program->output();
    }

    std::unique_ptr<juce::XmlElement> savedSetting (const char* key) const
    {
        const auto settings = juce::parseXML (settingsFile);
        if (settings == nullptr)
            return {};

        for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return std::make_unique<juce::XmlElement> (*value);

        return {};
    }

    void takePicture (const juce::String& name) const
    {
        const auto screen = captureScreen();
        if (screen.argb.empty())
            return;

        juce::Image image (juce::Image::ARGB, screen.width, screen.height, false);
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x)
                image.setPixelAt (x, y, juce::Colour (screen.argb[(size_t) (y * screen.width + x)]));

        const juce::File dir (QUENFIELD_SCREENSHOT_DIR);
        dir.createDirectory();
        const auto file = dir.getChildFile ("standalone-" + name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    juce::File folder, settingsFile;
    juce::String serverName;
    std::unique_ptr<Program> server, program;
};

bool xdotool (const juce::StringArray& arguments, juce::String* output = nullptr)
{
    juce::ChildProcess process;
    juce::StringArray command ("xdotool");
    command.addArray (arguments);

    if (! process.start (command))
        return false;

    const auto text = process.readAllProcessOutput();
    if (output != nullptr)
        *output = text;

    return process.waitForProcessToFinish (5000) && process.getExitCode() == 0;
}

bool windowExists (const juce::String& title)
{
    juce::String found;
    return xdotool ({ "search", "--name", "^" + title + "$" }, &found) && found.trim().isNotEmpty();
}

// Clicks in the program's window at a distance from its right edge: the status bar's buttons sit
// at its right end, 60 pixels in from the edge (plus a margin of 6).
bool clickFromTheRight (int fromRight, int y)
{
    juce::String window, geometry;
    if (! xdotool ({ "search", "--name", "^Quenfield$" }, &window) || window.trim().isEmpty())
        return false;

    const auto id = juce::StringArray::fromLines (window.trim())[0];
    if (! xdotool ({ "getwindowgeometry", id }, &geometry))
        return false;

    const auto width = geometry.fromFirstOccurrenceOf ("Geometry: ", false, false).upToFirstOccurrenceOf ("x", false, false).getIntValue();
    return width > 0 && xdotool ({ "mousemove", "--window", id, juce::String (width - fromRight), juce::String (y), "click", "1" });
}

// "Unmute input" is in the bar's second row (30 pixels down, 40 high) while the device runs.
bool clickUnmute()  { return clickFromTheRight (66, 50); }

// "Audio Settings..." is in the first row, 52 high while it reports a problem.
bool clickAudioSettingsBesideAProblem()  { return clickFromTheRight (66, 26); }
} // namespace

//==============================================================================
TEST_F (StandaloneProgram, RunsAsAJackClientMutedUntilUnmutedThenProcessesWhatIsSentThrough)
{
    startServer();
    startProgram();

    AudioLoop loop (serverName);
    ASSERT_TRUE (loop.isOpen());
    ASSERT_TRUE (waitUntil ([&] { return loop.hasPorts ("Quenfield"); }, 60000)) << program->output();
    EXPECT_TRUE (program->waitForOutput ("Quenfield: Audio: JACK \"system\", 48000 Hz, 512 samples", 10000)) << program->output();
    EXPECT_TRUE (program->output().contains ("the input is muted to prevent feedback"));
    ASSERT_TRUE (loop.connectThrough ("Quenfield"));

    // Muted against feedback: what comes back is the chain's answer to silence, which is silence.
    loop.startPlaying();
    juce::Thread::sleep (200);
    loop.startRecording();
    ASSERT_TRUE (waitUntil ([&] { return loop.blocksRecorded() >= 50; }, 10000));
    loop.stopRecording();

    for (int b = 0; b < loop.blocksRecorded(); ++b)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < period; ++i)
                ASSERT_EQ (loop.block (ch, b)[i], 0.0f) << "muted input let sound through";

    takePicture ("muted");

    // The user clicks "Unmute input"; the voice goes through from then on.
    loop.startRecording();
    ASSERT_TRUE (clickUnmute());
    ASSERT_TRUE (waitUntil ([&] { return loop.blocksRecorded() >= 300; }, 20000));
    loop.stopRecording();

    int first = -1;
    for (int b = 0; b < loop.blocksRecorded() && first < 0; ++b)
        for (int i = 0; i < period && first < 0; ++i)
            if (! exactlyEqual (loop.block (0, b)[i], 0.0f))
                first = b;

    ASSERT_GE (first, 0) << "nothing came back after unmuting:\n" << program->output();
    ASSERT_LT (first, loop.blocksRecorded() - 100) << "unmuting took too long";

    // Compared with the chain in this process, fed the same blocks after the same silence. The
    // server runs in synchronous mode: every client runs in every block, in the order of the
    // connections, so the output comes back in the block the input went in.
    QuenfieldAudioProcessor reference;
    reference.prepareToPlay (sampleRate, period);
    juce::AudioBuffer<float> buffer (2, period);
    juce::MidiBuffer midi;

    for (int b = 0; b < 400; ++b)
    {
        buffer.clear();
        reference.processBlock (buffer, midi);
    }

    double energy = 0.0;
    for (int b = first; b < loop.blocksRecorded(); ++b)
    {
        ASSERT_TRUE (b == first || loop.frameOf (b) == loop.frameOf (b - 1) + period) << "the server skipped a block";

        const auto inputFrame = (juce::int64) loop.frameOf (b) - (juce::int64) loop.signalStart();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < period; ++i)
                buffer.setSample (ch, i, inputSample (ch, inputFrame + i));

        reference.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < period; ++i)
            {
                ASSERT_NEAR (loop.block (ch, b)[i], buffer.getSample (ch, i), 1e-5f)
                    << "block " << b - first << " after unmuting, channel " << ch << ", sample " << i;
                energy += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
            }
        }
    }

    EXPECT_GT (energy, 1.0);
    takePicture ("running");

    // Quitting as a desktop session asks (SIGTERM) saves the settings: the JACK device, the
    // unmuted input and the plug-in's state.
    quitProgram (SIGTERM);
    const auto setup = savedSetting ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getChildByName ("DEVICESETUP")->getStringAttribute ("deviceType"), "JACK");
    ASSERT_NE (savedSetting ("shouldMuteInput"), nullptr);
    EXPECT_EQ (savedSetting ("shouldMuteInput")->getStringAttribute ("val"), "0");
    EXPECT_NE (savedSetting ("filterState"), nullptr);

    // Started again, it remembers: JACK, and the input on from the first block.
    startProgram ("second-run.log");
    ASSERT_TRUE (waitUntil ([&] { return loop.hasPorts ("Quenfield"); }, 60000)) << program->output();
    EXPECT_TRUE (program->waitForOutput ("Quenfield: Audio: JACK \"system\"", 10000)) << program->output();
    EXPECT_FALSE (program->output().contains ("muted")) << program->output();
    ASSERT_TRUE (loop.connectThrough ("Quenfield"));

    // Muted, nothing would ever come through; on, the signal arrives as soon as the program's first
    // blocks run, which on a busy machine may be a while after its ports are connected.
    const auto blockPeak = [&] (int b)
    {
        float peak = 0.0f;
        for (int i = 0; i < period; ++i)
            peak = std::max (peak, std::abs (loop.block (0, b)[i]));
        return peak;
    };
    int checked = 0;
    loop.startRecording();
    const bool heard = waitUntil ([&]
    {
        for (const int recorded = loop.blocksRecorded(); checked < recorded; ++checked)
            if (blockPeak (checked) > 0.1f)
                return true;
        return false;
    }, 10000);
    loop.stopRecording();
    EXPECT_TRUE (heard) << "the second run's input is not on (" << checked << " blocks of silence)";

    quitProgram (SIGTERM);
}

TEST_F (StandaloneProgram, KeepsRunningWhenTheJackServerGoesAwayAndReconnectsWhenItIsBack)
{
    startServer();
    startProgram();

    {
        AudioLoop loop (serverName);
        ASSERT_TRUE (waitUntil ([&] { return loop.hasPorts ("Quenfield"); }, 60000)) << program->output();
    }

    // Twice: the JACK library may call a lost client's callbacks seconds after the loss.
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE (round);

        // The server goes away (stopped from its control program, say, or restarted by the
        // session).
        server->signal (SIGTERM);
        ASSERT_TRUE (server->waitForExit (10000).has_value());

        const auto lost = "Quenfield: Audio stopped: JACK \"system\" went away";
        ASSERT_TRUE (waitUntil ([&] { return occurrences (program->output(), lost) >= round; }, 20000)) << program->output();
        juce::Thread::sleep (5000);
        ASSERT_TRUE (program->isRunning()) << program->output();

        if (round == 1)
            takePicture ("jack-lost");

        // The server comes back: so does the program, on its own.
        startServer();
        AudioLoop loop (serverName);
        ASSERT_TRUE (waitUntil ([&] { return loop.hasPorts ("Quenfield"); }, 30000)) << program->output();
        const auto back = "Quenfield: Audio is back: JACK \"system\"";
        EXPECT_TRUE (waitUntil ([&] { return occurrences (program->output(), back) >= round; }, 10000)) << program->output();
    }

    // Ctrl-C in a terminal quits cleanly too, and the JACK setup is still the one remembered.
    quitProgram (SIGINT);
    const auto setup = savedSetting ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getChildByName ("DEVICESETUP")->getStringAttribute ("deviceType"), "JACK");
}

TEST_F (StandaloneProgram, WithNoJackServerAndNoSoundCardItSaysSoAndStaysUp)
{
    startProgram();

    ASSERT_TRUE (program->waitForOutput ("Quenfield: No audio device could be opened", 60000)) << program->output();
    juce::Thread::sleep (3000);
    ASSERT_TRUE (program->isRunning()) << program->output();
    takePicture ("no-device");

    // The settings open all the same; quitting closes them first.
    ASSERT_TRUE (clickAudioSettingsBesideAProblem());
    EXPECT_TRUE (waitUntil ([] { return windowExists ("Audio/MIDI Settings"); }, 10000));
    juce::Thread::sleep (500);
    takePicture ("audio-settings");

    quitProgram (SIGTERM);
}
