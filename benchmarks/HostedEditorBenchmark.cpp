// What the editor costs as a host runs it: the built Quenfield.vst3 loaded through the framework's
// VST3 hosting, audio playing in real time at 48 kHz with levels that keep the meters moving, and
// the editor open in a real window of the given width (at 2:1) against closed, in the same run.
// Each round measures a phase with the editor closed, then one with it open, and takes the
// difference in CPU time per second of wall time, in percent of one core.
// Counters:
//   editor_cpu_pct      what the open editor costs: the message thread (this program's main thread,
//                       which runs the host's event loop and with it the plug-in's editor: its
//                       timers' callbacks, its painting), the framework's timer threads (the host's
//                       and the plug-in's: the editor's timers and its window's vertical-blank timer
//                       wake them) and the X server (which puts the painted pixels on screen).
//                       Median of the rounds; _min and _max show their spread. Left out: the audio
//                       thread, whose work does not depend on the editor and whose noise would blur
//                       its cost, and the plug-in's own message thread, which polls only while no
//                       host loop serves it, i.e. while the editor is closed. With no X server found
//                       (see below) the label says so and the X server's part is 0;
//   message_thread_pct, timer_threads_pct, display_server_pct
//                       the three parts (medians);
//   other_threads_pct   the rest of the process but the audio thread: mostly the plug-in's own
//                       message thread, hence below zero (median; not counted);
//   process_cpu_pct     the whole process, the audio thread included, as this benchmark used to
//                       count (median; not counted: it takes the plug-in's polling message thread,
//                       busy only while the editor is closed, off the editor's cost);
//   wakeups_per_s       how many more times a second the message thread is woken with the editor
//                       open (median): a count of what costs most, far steadier than CPU time
//                       when the machine is busy;
//   open_ms             from asking for the editor to the first time its window shows it painted
//                       (median of the rounds).
// Every round's figures are printed on the error stream, so the spread can be seen. Most of the
// editor's cost is waking up (its window's and its own timers, each tick a hand-over between
// threads), and a wake-up costs more CPU time while other programs keep the cores busy: give the
// machine's load with any figure. The program waits for events as a host does. The X server is
// the one whose lock file (/tmp/.X<n>-lock, which every X server writes) belongs to DISPLAY's
// display number.
// Needs an X display (scripts/benchmark.sh starts Xvfb when there is none). QUENFIELD_BENCHMARK_VST3
// names another build of the plug-in to measure instead of this one.
#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <unistd.h>
#include <thread>
#include <vector>

#ifndef QUENFIELD_VST3_PATH
 #error "QUENFIELD_VST3_PATH must name the built bundle"
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int rounds = 4;
constexpr int phaseMilliseconds = 2500;

double cpuSeconds (clockid_t clock)
{
    timespec time {};
    return ::clock_gettime (clock, &time) == 0 ? (double) time.tv_sec + 1.0e-9 * (double) time.tv_nsec : 0.0;
}

clockid_t threadCpuClock (pthread_t thread)
{
    clockid_t clock {};
    return ::pthread_getcpuclockid (thread, &clock) == 0 ? clock : CLOCK_THREAD_CPUTIME_ID;
}

// CPU seconds of one task (a thread, or a single-threaded process) from /proc: nanosecond-exact
// from schedstat, in clock ticks from stat where a kernel has no schedstat.
double taskCpuSeconds (const juce::File& task)
{
    const auto schedstat = task.getChildFile ("schedstat");

    if (schedstat.exists())
        return 1.0e-9 * (double) schedstat.loadFileAsString().getLargeIntValue();

    // utime and stime are the 14th and 15th fields; the name in parentheses may hold spaces.
    const auto stat = task.getChildFile ("stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
    return fields.size() > 12 ? (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / (double) ::sysconf (_SC_CLK_TCK)
                              : 0.0;
}

// The framework's timer threads, the host's and the plug-in's (each copy of the framework has
// one): an open editor's timers and its window's vertical-blank timer wake them.
double timerThreadsCpuSeconds()
{
    double seconds = 0.0;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == "JUCE Timer")
            seconds += taskCpuSeconds (task);

    return seconds;
}

// How often the calling thread has gone to sleep and been woken again.
double sleepsOfThisThread()
{
    const auto status = juce::File ("/proc/thread-self/status").loadFileAsString();
    return status.fromFirstOccurrenceOf ("\nvoluntary_ctxt_switches:", false, false).trim().getLargeIntValue();
}

// The X server that shows our windows: the process named in the lock file of DISPLAY's display
// number. Its CPU time is read from its process clock (all its threads), or where that clock
// cannot be read, its main thread's from /proc.
class DisplayServer
{
public:
    DisplayServer()
    {
        const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        const auto host = display.upToFirstOccurrenceOf (":", false, false);
        const auto number = display.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (".", false, false);

        if (! (host.isEmpty() || host == "unix") || number.isEmpty() || ! number.containsOnly ("0123456789"))
        {
            problem = "DISPLAY " + display + " is not a local X server";
            return;
        }

        const juce::File lock ("/tmp/.X" + number + "-lock");
        const auto pidText = lock.loadFileAsString().trim();

        if (pidText.isEmpty() || ! pidText.containsOnly ("0123456789"))
        {
            problem = "no process id in " + lock.getFullPathName();
            return;
        }

        const auto candidate = (pid_t) pidText.getIntValue();
        name = juce::File ("/proc/" + pidText + "/comm").loadFileAsString().trim();

        // A lock file left behind by a server that died names no X server, or another process.
        if (! name.startsWithChar ('X'))
        {
            problem = lock.getFullPathName() + " names process " + pidText + ", not an X server";
            return;
        }

        pid = candidate;
        hasClock = ::clock_getcpuclockid (pid, &clock) == 0 && cpuSeconds (clock) > 0.0;
    }

    bool isFound() const  { return pid > 0; }

    juce::String describe() const
    {
        return isFound() ? name + " (pid " + juce::String (pid) + (hasClock ? ")" : ", CPU time from /proc)")
                         : "no X server found (" + problem + ")";
    }

    double cpuSecondsUsed() const
    {
        if (! isFound())
            return 0.0;

        return hasClock ? cpuSeconds (clock) : taskCpuSeconds (juce::File ("/proc/" + juce::String (pid)));
    }

private:
    pid_t pid = 0;
    clockid_t clock {};
    bool hasClock = false;
    juce::String name, problem;
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

} // namespace

namespace juce
{
// The framework's own wait for the next message or event (Linux), as a host's event loop waits.
// MessageManager::runDispatchLoopUntil instead polls, waking every millisecond, and those wakeups
// would weigh more than the editor. No public call waits like this; JUCE 8 moved it into detail.
#if JUCE_MAJOR_VERSION >= 8
namespace detail { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }
using detail::dispatchNextMessageOnSystemQueue;
#else
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
#endif
} // namespace juce

namespace
{
// Wakes the loop now and then, with or without an editor, so that it can see its time is up.
struct Heartbeat : juce::Timer
{
    Heartbeat()                    { startTimer (50); }
    ~Heartbeat() override          { stopTimer(); }
    void timerCallback() override  {}
};

void pumpFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

// Plays audio through the instance in real time, one block per 512 / 48000 s, with a level that
// swells and falls so the meters move all the time.
class RealTimeAudio
{
public:
    explicit RealTimeAudio (juce::AudioPluginInstance& p) : instance (p)
    {
        thread = std::thread ([this] { run(); });
    }

    ~RealTimeAudio()
    {
        stop = true;
        thread.join();
    }

    clockid_t cpuClock()  { return threadCpuClock (thread.native_handle()); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> (blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();
        long sample = 0;

        while (! stop.load())
        {
            for (int i = 0; i < blockSize; ++i, ++sample)
            {
                const double t = (double) sample / sampleRate;
                const auto level = (float) (0.5 + 0.45 * std::sin (2.0 * juce::MathConstants<double>::pi * 1.3 * t));
                const auto s = level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t);
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, 0.8f * s);
            }

            instance.processBlock (buffer, midi);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> stop { false };
    std::thread thread;
};

// Whether the window shows the editor yet: the logo's badge where the menu bar draws it, above
// the waveform in its middle.
class PaintWatcher
{
public:
    PaintWatcher() : display (XOpenDisplay (nullptr)) {}
    ~PaintWatcher()  { if (display != nullptr) XCloseDisplay (display); }

    bool isValid() const  { return display != nullptr; }

    bool showsLogo (const juce::Component& editor) const
    {
        const auto window = (::Window) (juce::pointer_sized_uint) editor.getWindowHandle();
        const auto bar = 0.095f * (float) editor.getHeight();
        const int x = juce::roundToInt (0.02f * (float) editor.getWidth() + 0.5f * 0.9f * bar);
        const int y = juce::roundToInt (0.047f * bar + 0.12f * 0.9f * bar);

        auto* image = XGetImage (display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;

        const auto pixel = XGetPixel (image, 0, 0);
        XDestroyImage (image);

        // Between the badge's #2f4260 and #27374D, give or take the antialiasing.
        const int r = (int) ((pixel >> 16) & 0xff), g = (int) ((pixel >> 8) & 0xff), b = (int) (pixel & 0xff);
        return r >= 0x1f && r <= 0x37 && g >= 0x2f && g <= 0x4a && b >= 0x45 && b <= 0x68;
    }

private:
    Display* display;
};

// CPU seconds used so far, by part.
struct CpuReading
{
    double wall, messageThread, timerThreads, displayServer, audioThread, process, messageThreadWakeUps;
};

struct CpuClocks
{
    clockid_t messageThread, audioThread;
    const DisplayServer& displayServer;

    // On the message thread, whose sleeps it counts.
    CpuReading read() const
    {
        return { 0.001 * juce::Time::getMillisecondCounterHiRes(), cpuSeconds (messageThread), timerThreadsCpuSeconds(),
                 displayServer.cpuSecondsUsed(),
                 cpuSeconds (audioThread), cpuSeconds (CLOCK_PROCESS_CPUTIME_ID), sleepsOfThisThread() };
    }
};

// Percent of one core that each part used between two readings.
struct CpuShare
{
    CpuShare (const CpuReading& from, const CpuReading& to)
    {
        const auto percent = [seconds = to.wall - from.wall] (double a, double b) { return 100.0 * (b - a) / seconds; };
        messageThread = percent (from.messageThread, to.messageThread);
        timerThreads = percent (from.timerThreads, to.timerThreads);
        displayServer = percent (from.displayServer, to.displayServer);
        process = percent (from.process, to.process);
        otherThreads = process - messageThread - timerThreads - percent (from.audioThread, to.audioThread);
        wakeUpsPerSecond = (to.messageThreadWakeUps - from.messageThreadWakeUps) / (to.wall - from.wall);
    }

    CpuShare operator- (const CpuShare& other) const
    {
        auto difference = *this;
        difference.messageThread -= other.messageThread;
        difference.timerThreads -= other.timerThreads;
        difference.displayServer -= other.displayServer;
        difference.process -= other.process;
        difference.otherThreads -= other.otherThreads;
        difference.wakeUpsPerSecond -= other.wakeUpsPerSecond;
        return difference;
    }

    double editor() const  { return messageThread + timerThreads + displayServer; }

    double messageThread, timerThreads, displayServer, otherThreads, process, wakeUpsPerSecond;
};

CpuShare measurePhase (const CpuClocks& clocks, int milliseconds)
{
    const auto start = clocks.read();
    pumpFor (milliseconds);
    return { start, clocks.read() };
}

void BM_HostedEditorCost (benchmark::State& state)
{
    const int width = (int) state.range (0);

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("needs an X display");
        return;
    }

    // Another build of the plug-in can be measured in its place, to compare two versions.
    const auto bundle = juce::SystemStats::getEnvironmentVariable ("QUENFIELD_BENCHMARK_VST3", QUENFIELD_VST3_PATH);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle);

    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    if (! found.isEmpty())
        instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);

    PaintWatcher watcher;

    if (instance == nullptr || ! watcher.isValid())
    {
        state.SkipWithError (("cannot load " + bundle + ": " + error).toRawUTF8());
        return;
    }

    instance->prepareToPlay (sampleRate, blockSize);
    const Heartbeat heartbeat;
    const DisplayServer displayServer;
    std::vector<CpuShare> costs;
    std::vector<double> openTimes;

    std::fprintf (stderr, "HostedEditorCost/%d: X server: %s\n", width, displayServer.describe().toRawUTF8());

    if (! displayServer.isFound())
        state.SetLabel ("no X server found: its part is not counted");

    for (auto _ : state)
    {
        RealTimeAudio audio (*instance);
        const CpuClocks clocks { threadCpuClock (::pthread_self()), audio.cpuClock(), displayServer };
        pumpFor (500);

        for (int round = 0; round < rounds; ++round)
        {
            const auto closed = measurePhase (clocks, phaseMilliseconds);

            const auto openStart = juce::Time::getMillisecondCounterHiRes();
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());

            if (editor == nullptr)
            {
                state.SkipWithError ("no editor");
                return;
            }

            editor->addToDesktop (0);
            editor->setVisible (true);

            // Polled, for a finer reading: this part's CPU time is not measured.
            while (! watcher.showsLogo (*editor) && juce::Time::getMillisecondCounterHiRes() - openStart < 5000.0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

            openTimes.push_back (juce::Time::getMillisecondCounterHiRes() - openStart);

            // The host gives it the size to measure; settled first: what a window costs while it
            // stays open.
            editor->setSize (width, width / 2);
            pumpFor (500);

            if (editor->getWidth() != width)
            {
                state.SkipWithError (("the editor is " + juce::String (editor->getWidth()) + " wide").toRawUTF8());
                return;
            }

            const auto cost = measurePhase (clocks, phaseMilliseconds) - closed;
            costs.push_back (cost);
            std::fprintf (stderr,
                          "HostedEditorCost/%d round %d: editor %.2f %% (message thread %.2f, timer threads %.2f, X server %.2f), "
                          "other threads %.2f, whole process %.2f; message thread woken %.0f times a second more; open %.0f ms\n",
                          width, round + 1, cost.editor(), cost.messageThread, cost.timerThreads, cost.displayServer,
                          cost.otherThreads, cost.process, cost.wakeUpsPerSecond, openTimes.back());

            instance->editorBeingDeleted (editor.get());
            editor.reset();
            pumpFor (200);
        }
    }

    instance->releaseResources();

    const auto medianOf = [&costs] (double (*part) (const CpuShare&))
    {
        std::vector<double> values;
        for (const auto& cost : costs)
            values.push_back (part (cost));
        return median (values);
    };

    const auto [least, most] = std::minmax_element (costs.begin(), costs.end(),
                                                    [] (const CpuShare& a, const CpuShare& b) { return a.editor() < b.editor(); });
    state.counters["editor_cpu_pct"] = medianOf ([] (const CpuShare& c) { return c.editor(); });
    state.counters["editor_cpu_pct_min"] = least->editor();
    state.counters["editor_cpu_pct_max"] = most->editor();
    state.counters["message_thread_pct"] = medianOf ([] (const CpuShare& c) { return c.messageThread; });
    state.counters["timer_threads_pct"] = medianOf ([] (const CpuShare& c) { return c.timerThreads; });
    state.counters["display_server_pct"] = medianOf ([] (const CpuShare& c) { return c.displayServer; });
    state.counters["other_threads_pct"] = medianOf ([] (const CpuShare& c) { return c.otherThreads; });
    state.counters["wakeups_per_s"] = medianOf ([] (const CpuShare& c) { return c.wakeUpsPerSecond; });
    state.counters["process_cpu_pct"] = medianOf ([] (const CpuShare& c) { return c.process; });
    state.counters["open_ms"] = median (openTimes);
}
} // namespace

BENCHMARK (BM_HostedEditorCost)->Arg (1600)->Arg (400)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
