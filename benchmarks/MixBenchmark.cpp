// The real case: N instances of the chain in one process, one per vocal track, each with its own
// input, run one after another on one thread paced in real time (it sleeps until the next block is
// due), as a host's audio thread runs them. 48 kHz stereo, the factory preset "Wide" (every section
// on); VocalChain, and the framework-class reference chain (tests/dsp/ReferenceChain) run the same
// way, and the built Quenfield.vst3 through the framework's VST3 hosting (QUENFIELD_BENCHMARK_VST3
// names another build to measure instead). Arguments: N, block size. Counters:
//   cpu_pct_per_instance  the thread's CPU time in the instances' processing (thread CPU time, so
//                         other programs on the machine count for little), in % of one core, / N;
//   rss_kib_per_instance  resident memory added by constructing, preparing and running the N
//                         instances (/proc/self/statm, freed heap memory first given back), / N
//                         (with one instance the heap's own growth weighs in: read it from 8 up);
//   late_blocks           blocks whose processing began more than a block late: the machine was
//                         busy, and the figures of that row are less sure.
#include <benchmark/benchmark.h>

#include "BenchmarkSignal.h"
#include "dsp/ReferenceChain.h"
#include "dsp/VocalChain.h"
#include "presets/FactoryPresets.h"
#include "processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using benchmarksignal::sampleRate;
using Values = std::array<float, Parameters::count>;

// Long enough for a few hundred 512-frame blocks, short enough to keep the whole table usable.
constexpr double pacedSeconds = 1.5;
constexpr int warmUpBlocks = 8;

Values presetValues (const char* name)
{
    Values v {};
    for (const auto& row : Parameters::table)
        v[(size_t) row.index] = row.defaultValue;

    for (const auto& preset : FactoryPresets::presets)
        if (juce::String (preset.name) == name)
            for (size_t i = 0; i < preset.values.size(); ++i)
                if (const auto* row = Parameters::find (FactoryPresets::parameterIDs[i]))
                    v[(size_t) row->index] = preset.values[i];

    return v;
}

double threadCpuSeconds()
{
    timespec t {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double residentBytes()
{
    long pages = 0, resident = 0;

    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }

    return (double) resident * (double) ::sysconf (_SC_PAGESIZE);
}

struct HeadlessChain
{
    VocalChain chain;
    ChainSettings settings;

    HeadlessChain (const Values& values, int blockSize)
        : settings (Parameters::toChainSettings ([&] (Parameters::Index i) { return values[(size_t) i]; }))
    {
        chain.prepare (sampleRate, blockSize);
    }

    void process (juce::AudioBuffer<float>& buffer)  { chain.process (juce::dsp::AudioBlock<float> (buffer), settings); }
};

struct FrameworkChain
{
    ReferenceChain chain;

    FrameworkChain (const Values& values, int blockSize)
    {
        chain.values = values;
        chain.prepareToPlay (sampleRate, blockSize);
    }

    void process (juce::AudioBuffer<float>& buffer)  { chain.processBlock (buffer); }
};

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (int blockSize)
{
    const auto bundle = juce::SystemStats::getEnvironmentVariable ("QUENFIELD_BENCHMARK_VST3", QUENFIELD_VST3_PATH);
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle);

    juce::String error;
    return found.isEmpty() ? nullptr : format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

struct HostedPlugin
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::MidiBuffer midi;

    HostedPlugin (const Values&, int blockSize)
        : plugin (loadPlugin (blockSize))
    {
        if (plugin == nullptr)
            return;

        for (int i = 0; i < plugin->getNumPrograms(); ++i)
            if (plugin->getProgramName (i) == "Wide")
                plugin->setCurrentProgram (i);

        plugin->prepareToPlay (sampleRate, blockSize);
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        if (plugin != nullptr)
            plugin->processBlock (buffer, midi);
    }
};

template <typename Instance>
void runPaced (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const int blockSize = (int) state.range (1);
    const auto values = presetValues ("Wide");

    // One second of input, which every instance reads from its own offset.
    const auto source = benchmarksignal::voiceLikeBlocks (blockSize);
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
        std::chrono::duration<double> (blockSize / sampleRate));
    const int blocks = warmUpBlocks + (int) (pacedSeconds * sampleRate / blockSize);

    double cpuSeconds = 0.0, addedBytes = 0.0;
    int late = 0;

    for (auto _ : state)
    {
        // The tracks' buffers are the host's, not the instances'.
        std::vector<juce::AudioBuffer<float>> buffers;
        for (int i = 0; i < count; ++i)
            buffers.emplace_back (2, blockSize).clear();

        std::vector<std::unique_ptr<Instance>> instances;
        instances.reserve ((size_t) count);

        ::malloc_trim (0);
        const double before = residentBytes();

        for (int i = 0; i < count; ++i)
            instances.push_back (std::make_unique<Instance> (values, blockSize));

        juce::ScopedNoDenormals noDenormals;
        auto due = std::chrono::steady_clock::now();

        for (int b = 0; b < blocks; ++b)
        {
            std::this_thread::sleep_until (due);

            if (std::chrono::steady_clock::now() - due > period)
            {
                ++late;
                due = std::chrono::steady_clock::now();
            }

            due += period;

            // The host's part: each track's next block.
            for (int i = 0; i < count; ++i)
                buffers[(size_t) i].makeCopyOf (source[(size_t) (b + i * 37) % source.size()], true);

            const double start = threadCpuSeconds();

            for (int i = 0; i < count; ++i)
                instances[(size_t) i]->process (buffers[(size_t) i]);

            if (b >= warmUpBlocks)
                cpuSeconds += threadCpuSeconds() - start;

            benchmark::DoNotOptimize (buffers.back().getReadPointer (0));
        }

        addedBytes = residentBytes() - before;
    }

    const double pacedTime = (blocks - warmUpBlocks) * blockSize / sampleRate;
    state.counters["cpu_pct_per_instance"] = 100.0 * cpuSeconds / pacedTime / count;
    state.counters["rss_kib_per_instance"] = addedBytes / 1024.0 / count;
    state.counters["late_blocks"] = late;
}

void BM_Mix_VocalChain (benchmark::State& s)      { runPaced<HeadlessChain> (s); }
void BM_Mix_ReferenceChain (benchmark::State& s)  { runPaced<FrameworkChain> (s); }

void BM_Mix_HostedVst3 (benchmark::State& s)
{
    // Loaded once outside the measured part, so that the plug-in's code is not counted per instance.
    const auto keeper = loadPlugin ((int) s.range (1));

    if (keeper == nullptr)
    {
        s.SkipWithError ("cannot load the VST3 bundle");
        return;
    }

    runPaced<HostedPlugin> (s);
}

void mixArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "n", "block" })->Iterations (1)->Unit (benchmark::kMillisecond);

    for (int blockSize : { 64, 512 })
        for (int n : { 1, 8, 32, 64 })
            b->Args ({ n, blockSize });
}
} // namespace

BENCHMARK (BM_Mix_VocalChain)->Apply (mixArguments);
BENCHMARK (BM_Mix_ReferenceChain)->Apply (mixArguments);
BENCHMARK (BM_Mix_HostedVst3)->Apply (mixArguments);
