// Cost of each stage of the chain, and of VocalChain without the plug-in around it, with the
// factory preset "Wide" (every section audible), 48 kHz stereo, per sample frame.
#include <benchmark/benchmark.h>

#include "dsp/VocalChain.h"
#include "processor/FactoryPresets.h"
#include "processor/Parameters.h"

#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

ChainSettings wide()
{
    std::array<float, Parameters::count> values {};
    for (const auto& p : Parameters::table)
        values[(size_t) p.index] = p.defaultValue;

    for (const auto& preset : FactoryPresets::presets)
        if (juce::String (preset.name) == "Wide")
            for (size_t i = 0; i < preset.values.size(); ++i)
                values[(size_t) Parameters::find (FactoryPresets::parameterOrder[i])->index] = preset.values[i];

    return Parameters::toChainSettings ([&] (Parameters::Index i) { return values[(size_t) i]; });
}

// A second of voice-like input, cycled block by block.
std::vector<juce::AudioBuffer<float>> voiceBlocks (int blockSize)
{
    std::vector<juce::AudioBuffer<float>> blocks;

    for (int offset = 0; offset < (int) sampleRate; offset += blockSize)
    {
        auto& b = blocks.emplace_back (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const double t = (double) (offset + i) / sampleRate;
                b.setSample (ch, i, (float) (0.4 * std::sin (juce::MathConstants<double>::twoPi * 180.0 * t)
                                             + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 6300.0 * t + ch)));
            }
    }

    return blocks;
}

template <typename Process>
void run (benchmark::State& state, Process&& process)
{
    const int blockSize = (int) state.range (0);
    const auto blocks = voiceBlocks (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    size_t next = 0;
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        buffer.makeCopyOf (blocks[next], true);
        next = (next + 1) % blocks.size();
        process (juce::dsp::AudioBlock<float> (buffer));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A stage with its settings applied once, as in every block whose settings did not move.
template <typename Stage>
void BM_Stage (benchmark::State& state)
{
    Stage stage;
    const auto settings = wide();

    stage.prepare ({ sampleRate, (juce::uint32) state.range (0), 2 });

    run (state, [&] (const juce::dsp::AudioBlock<float>& block)
    {
        stage.update (settings);
        stage.process (block);
    });
}

void BM_VocalChainWide (benchmark::State& state)
{
    VocalChain chain;
    chain.prepare (sampleRate, (int) state.range (0), 2);
    const auto settings = wide();
    run (state, [&] (const juce::dsp::AudioBlock<float>& block) { chain.process (block, settings); });
}
} // namespace

BENCHMARK_TEMPLATE (BM_Stage, ToneEqualiser)->Arg (64)->Arg (512);
BENCHMARK_TEMPLATE (BM_Stage, CompressorPair)->Arg (64)->Arg (512);
BENCHMARK_TEMPLATE (BM_Stage, DeEsser)->Arg (64)->Arg (512);
BENCHMARK_TEMPLATE (BM_Stage, Saturation)->Arg (64)->Arg (512);
BENCHMARK_TEMPLATE (BM_Stage, StereoWidth)->Arg (64)->Arg (512);
BENCHMARK_TEMPLATE (BM_Stage, ReverbStage)->Arg (64)->Arg (512);
BENCHMARK (BM_VocalChainWide)->Arg (64)->Arg (512);
