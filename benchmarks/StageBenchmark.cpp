// The headless chain (VocalChain) at the defaults and with the factory preset "Wide", each of its
// stages on its own with the "Wide" settings, and the guard at its entry: 48 kHz stereo, ns per
// stereo frame.
#include <benchmark/benchmark.h>

#include "BenchmarkSignal.h"
#include "dsp/InputGuard.h"
#include "dsp/DynamicsPass.h"
#include "dsp/VocalChain.h"
#include "dsp/PresetSettings.h"
#include "processor/Parameters.h"

#include <functional>

namespace
{
using benchmarksignal::sampleRate;

// Runs `process` over a cycled second of voice-like stereo input, block by block.
void run (benchmark::State& state, const std::function<void (const juce::dsp::AudioBlock<float>&)>& process)
{
    const int blockSize = (int) state.range (0);
    const auto blocks = benchmarksignal::voiceLikeBlocks (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    size_t next = 0;
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        // The copy (a few hundred bytes) is timed too: pausing the timer would cost more than it.
        buffer.makeCopyOf (blocks[next], true);
        next = (next + 1) % blocks.size();

        process (juce::dsp::AudioBlock<float> (buffer));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    benchmarksignal::report (state, blockSize);
}

void runChain (benchmark::State& state, const ChainSettings& settings)
{
    VocalChain chain;
    chain.prepare (sampleRate, (int) state.range (0));
    run (state, [&] (const auto& block) { chain.process (block, settings); });
}

// A stage with the "Wide" settings, prepared and updated as the chain does it.
template <typename Stage>
void runStage (benchmark::State& state)
{
    Stage stage;
    const auto settings = presetSettings ("Wide");

    stage.prepare ({ sampleRate, (juce::uint32) state.range (0), 2 });

    stage.update (settings);
    run (state, [&] (const auto& block) { stage.process (block); });
}

void BM_Chain_Defaults (benchmark::State& s)  { runChain (s, Parameters::defaultSettings()); }
void BM_Chain_Wide (benchmark::State& s)      { runChain (s, presetSettings ("Wide")); }

void BM_Stage_Tone (benchmark::State& s)        { runStage<ToneEqualiser> (s); }
void BM_Stage_Compressors (benchmark::State& s) { runStage<CompressorPair> (s); }
void BM_Stage_DeEsser (benchmark::State& s)     { runStage<DeEsser> (s); }
void BM_Stage_Saturation (benchmark::State& s)  { runStage<Saturation> (s); }
void BM_Stage_Width (benchmark::State& s)       { runStage<StereoWidth> (s); }
void BM_Stage_Reverb (benchmark::State& s)      { runStage<ReverbStage> (s); }

// Compressors and de-esser with the "Wide" settings: one after the other, and in the one pass the
// chain uses when both run.
void runDynamics (benchmark::State& state, bool together)
{
    const auto settings = presetSettings ("Wide");
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) state.range (0), 2 };
    CompressorPair compressors;
    DeEsser deEsser;
    compressors.prepare (spec);
    deEsser.prepare (spec);
    compressors.update (settings);
    deEsser.update (settings);

    run (state, [&] (const auto& block)
    {
        if (together && deEsser.startBlock (2))
        {
            DynamicsPass::process (compressors.getKernel(), deEsser.getKernel(), block.getChannelPointer (0),
                                   block.getChannelPointer (1), (int) block.getNumSamples(), deEsser.getAmount());
            return;
        }

        compressors.process (block);
        deEsser.process (block);
    });
}

void BM_Stage_DynamicsApart (benchmark::State& s)    { runDynamics (s, false); }
void BM_Stage_DynamicsTogether (benchmark::State& s) { runDynamics (s, true); }

// A real signal gives it nothing to replace: this is the cost of the check alone.
void BM_Stage_InputGuard (benchmark::State& s)
{
    run (s, [] (const auto& block) { InputGuard::process (block); });
}

// Both gain stages (the output one carries the make-up: +3 dB) and both meters.
void BM_Stage_GainsAndMeters (benchmark::State& s)
{
    const auto settings = presetSettings ("Wide");
    GainStage input, output;
    LevelMeter inputMeter, outputMeter;

    for (auto* g : { &input, &output })
        g->prepare ({ sampleRate, (juce::uint32) s.range (0), 2 });

    input.setTargetDecibels (settings.inputGain);
    output.setTargetDecibels (settings.outputGain + settings.compMakeup);

    run (s, [&] (const auto& block)
    {
        input.process (block);
        inputMeter.measure (block);
        output.process (block);
        outputMeter.measure (block);
    });
}
} // namespace

BENCHMARK (BM_Chain_Defaults)->Arg (64)->Arg (512);
BENCHMARK (BM_Chain_Wide)->Arg (64)->Arg (512);
BENCHMARK (BM_Stage_InputGuard)->Arg (64)->Arg (512);
BENCHMARK (BM_Stage_GainsAndMeters)->Arg (64)->Arg (512);
BENCHMARK (BM_Stage_Tone)->Arg (64)->Arg (512);
BENCHMARK (BM_Stage_Compressors)->Arg (64)->Arg (512);
BENCHMARK (BM_Stage_DeEsser)->Arg (64)->Arg (512);
BENCHMARK (BM_Stage_DynamicsApart)->Arg (64)->Arg (512);
BENCHMARK (BM_Stage_DynamicsTogether)->Arg (64)->Arg (512);
BENCHMARK (BM_Stage_Saturation)->Arg (64)->Arg (512);
BENCHMARK (BM_Stage_Width)->Arg (64)->Arg (512);
BENCHMARK (BM_Stage_Reverb)->Arg (64)->Arg (512);
