// Cost of processBlock at 48 kHz stereo, per sample frame and as a real-time factor.
#include <benchmark/benchmark.h>

#include "processor/FactoryPresets.h"
#include "processor/QuenfieldAudioProcessor.h"
#include "XErrorHandler.h"

#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

using Settings = std::vector<std::pair<const char*, float>>;

// The values of the factory preset "Wide" (every section active and audible), switches aside.
Settings wideValues()
{
    Settings s;

    for (const auto& preset : FactoryPresets::presets)
        if (juce::String (preset.name) == "Wide")
            for (size_t i = 0; i < preset.values.size(); ++i)
                if (! Parameters::find (FactoryPresets::parameterOrder[i])->isSwitch)
                    s.emplace_back (FactoryPresets::parameterOrder[i], preset.values[i]);

    return s;
}

const Settings wide = wideValues();

Settings onlySection (const char* keep, Settings extra = {})
{
    Settings s;
    for (auto* id : { "toneBypass", "compBypass", "characterBypass", "spaceBypass" })
        s.emplace_back (id, juce::String (id) == keep ? 0.0f : 1.0f);
    for (auto& e : wide)
        s.push_back (e);
    for (auto& e : extra)
        s.push_back (e);
    return s;
}

void fillVoiceLike (juce::AudioBuffer<float>& buffer, int offset)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = (double) (offset + i) / sampleRate;
            buffer.setSample (ch, i, (float) (0.4 * std::sin (juce::MathConstants<double>::twoPi * 180.0 * t)
                                              + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 6300.0 * t + ch)));
        }
}

void report (benchmark::State& state, int blockSize)
{
    const double frames = (double) state.iterations() * blockSize;
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}

void runChain (benchmark::State& state, const Settings& settings)
{
    const int blockSize = (int) state.range (0);
    QuenfieldAudioProcessor p;

    for (const auto& [id, value] : settings)
        if (auto* param = p.apvts.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (value));

    p.prepareToPlay (sampleRate, blockSize);

    // A second of prepared input, cycled, so the signal does not stay constant.
    std::vector<juce::AudioBuffer<float>> blocks;
    for (int offset = 0; offset < (int) sampleRate; offset += blockSize)
    {
        blocks.emplace_back (2, blockSize);
        fillVoiceLike (blocks.back(), offset);
    }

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

    report (state, blockSize);
}

void BM_Defaults (benchmark::State& s)        { runChain (s, {}); }
void BM_Wide (benchmark::State& s)            { runChain (s, wide); }
void BM_GainsOnly (benchmark::State& s)       { runChain (s, onlySection ("none")); }
void BM_ToneOnly (benchmark::State& s)        { runChain (s, onlySection ("toneBypass")); }
void BM_CompressorOnly (benchmark::State& s)  { runChain (s, onlySection ("compBypass")); }
void BM_CharacterOnly (benchmark::State& s)   { runChain (s, onlySection ("characterBypass")); }
void BM_SpaceOnly (benchmark::State& s)       { runChain (s, onlySection ("spaceBypass")); }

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

    juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
    fillVoiceLike (source, 0);

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);

        juce::dsp::AudioBlock<float> block (buffer);
        reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    report (state, blockSize);
}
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

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
