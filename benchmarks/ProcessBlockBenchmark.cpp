// Cost of the hosted processor's processBlock at 48 kHz stereo, per sample frame and as a real-time
// factor, and the framework's reverb alone. The run ends with a table of every audio row as a
// ratio of the framework's reverb alone at the same block size.
#include <benchmark/benchmark.h>

#include "BenchmarkSignal.h"
#include "processor/QuenfieldAudioProcessor.h"
#include "XErrorHandler.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
using benchmarksignal::sampleRate;
using Settings = std::vector<std::pair<const char*, float>>;

// The factory preset "Wide" (every section active and audible), then the given values.
void runChain (benchmark::State& state, const char* preset, const Settings& settings = {})
{
    const int blockSize = (int) state.range (0);
    QuenfieldAudioProcessor p;

    if (preset != nullptr)
        p.presets.loadFactoryPreset (preset);

    for (const auto& [id, value] : settings)
        p.setParameterValue (id, value);

    p.prepareToPlay (sampleRate, blockSize);

    const auto blocks = benchmarksignal::voiceLikeBlocks (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    size_t next = 0;

    for (auto _ : state)
    {
        // The copy (a few hundred bytes) is timed too: pausing the timer would cost more than it.
        buffer.makeCopyOf (blocks[next], true);
        next = (next + 1) % blocks.size();

        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    benchmarksignal::report (state, blockSize);
}

// "Wide" with every section bypassed except `keep`.
Settings onlySection (const char* keep)
{
    Settings s;
    for (auto* id : { "toneBypass", "compBypass", "characterBypass", "spaceBypass" })
        s.emplace_back (id, juce::String (id) == keep ? 0.0f : 1.0f);
    return s;
}

void BM_Defaults (benchmark::State& s)        { runChain (s, nullptr); }
void BM_Wide (benchmark::State& s)            { runChain (s, "Wide"); }
void BM_GainsOnly (benchmark::State& s)       { runChain (s, "Wide", onlySection ("none")); }
void BM_ToneOnly (benchmark::State& s)        { runChain (s, "Wide", onlySection ("toneBypass")); }
void BM_CompressorOnly (benchmark::State& s)  { runChain (s, "Wide", onlySection ("compBypass")); }
void BM_CharacterOnly (benchmark::State& s)   { runChain (s, "Wide", onlySection ("characterBypass")); }
void BM_SpaceOnly (benchmark::State& s)       { runChain (s, "Wide", onlySection ("spaceBypass")); }

// The framework's reverb on its own: the floor under the space stage, which the chain cannot undercut.
void BM_FrameworkReverbAlone (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    juce::dsp::Reverb reverb;
    reverb.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    juce::Reverb::Parameters params;
    params.roomSize = 0.45f;
    params.damping = 0.35f;
    params.wetLevel = 0.09f;
    params.dryLevel = 0.93f;
    reverb.setParameters (params);

    const auto blocks = benchmarksignal::voiceLikeBlocks (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    size_t next = 0;
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        buffer.makeCopyOf (blocks[next], true);
        next = (next + 1) % blocks.size();

        juce::dsp::AudioBlock<float> block (buffer);
        reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    benchmarksignal::report (state, blockSize);
}

// The console output, and at the end every audio row's cost as a ratio of the framework's reverb
// alone at the same block size (medians when the run repeats).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            const auto counter = run.counters.find ("ns_per_frame");
            if (counter == run.counters.end())
                continue;

            const auto name = run.run_name.str();
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";

            if (median || (run.run_type == Run::RT_Iteration && nsPerFrame.count (name) == 0))
            {
                if (nsPerFrame.count (name) == 0)
                    order.push_back (name);
                nsPerFrame[name] = counter->second.value;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();

        if (order.empty())
            return;

        std::printf ("\n%-36s %14s %22s\n", "", "ns per frame", "x framework reverb");

        for (const auto& name : order)
        {
            const auto size = name.substr (name.rfind ('/') + 1);
            const auto reverb = nsPerFrame.find ("BM_FrameworkReverbAlone/" + size);

            if (reverb != nsPerFrame.end() && reverb->second > 0.0)
                std::printf ("%-36s %14.2f %22.3f\n", name.c_str(), nsPerFrame[name], nsPerFrame[name] / reverb->second);
            else
                std::printf ("%-36s %14.2f\n", name.c_str(), nsPerFrame[name]);
        }
    }

private:
    std::map<std::string, double> nsPerFrame;
    std::vector<std::string> order;
};
} // namespace

BENCHMARK (BM_Defaults)->Arg (64)->Arg (512);
BENCHMARK (BM_Wide)->Arg (64)->Arg (512);
BENCHMARK (BM_GainsOnly)->Arg (64)->Arg (512);
BENCHMARK (BM_ToneOnly)->Arg (64)->Arg (512);
BENCHMARK (BM_CompressorOnly)->Arg (64)->Arg (512);
BENCHMARK (BM_CharacterOnly)->Arg (64)->Arg (512);
BENCHMARK (BM_SpaceOnly)->Arg (64)->Arg (512);
BENCHMARK (BM_FrameworkReverbAlone)->Arg (64)->Arg (512);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    installTolerantXErrorHandler();   // a bare X server sends errors that would end the program
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
