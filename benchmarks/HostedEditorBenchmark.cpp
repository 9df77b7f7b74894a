// What the editor costs as a host runs it: the built Quenfield.vst3 loaded through the framework's
// VST3 hosting, audio playing in real time at 48 kHz with levels that keep the meters moving, and
// the editor open in a real window of the given width (at 2:1) against closed, in the same run.
// Counters:
//   editor_cpu_pct  the process's CPU time with the editor open minus with it closed, in percent
//                   of one core (median of the rounds; process CPU time, so other programs on the
//                   machine count for little), the program waiting for events as a host does;
//   open_ms         from asking for the editor to the first time its window shows it painted
//                   (median of the rounds).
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
#include <sys/resource.h>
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

double processCpuSeconds()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
           + 1.0e-6 * ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec);
}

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
    std::vector<double> costs, openTimes;

    for (auto _ : state)
    {
        RealTimeAudio audio (*instance);
        pumpFor (500);

        for (int round = 0; round < rounds; ++round)
        {
            auto cpu = processCpuSeconds();
            auto wall = juce::Time::getMillisecondCounterHiRes();
            pumpFor (phaseMilliseconds);
            const double closed = (processCpuSeconds() - cpu) / (0.001 * (juce::Time::getMillisecondCounterHiRes() - wall));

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

            cpu = processCpuSeconds();
            wall = juce::Time::getMillisecondCounterHiRes();
            pumpFor (phaseMilliseconds);
            const double open = (processCpuSeconds() - cpu) / (0.001 * (juce::Time::getMillisecondCounterHiRes() - wall));
            costs.push_back (100.0 * (open - closed));

            instance->editorBeingDeleted (editor.get());
            editor.reset();
            pumpFor (200);
        }
    }

    instance->releaseResources();
    state.counters["editor_cpu_pct"] = median (costs);
    state.counters["editor_cpu_pct_min"] = *std::min_element (costs.begin(), costs.end());
    state.counters["editor_cpu_pct_max"] = *std::max_element (costs.begin(), costs.end());
    state.counters["open_ms"] = median (openTimes);
}
} // namespace

BENCHMARK (BM_HostedEditorCost)->Arg (1600)->Arg (400)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
