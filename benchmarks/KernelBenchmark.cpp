// The vectorised kernels against the framework classes they replace, one stage at a time, at
// 48 kHz stereo on a voice-like signal: ns per stereo frame.
#include <benchmark/benchmark.h>

#include <juce_dsp/juce_dsp.h>

#include "dsp/VectorCompressorPair.h"
#include "dsp/LinkedDeEsser.h"
#include "dsp/StereoBiquadCascade.h"
#include "dsp/TanhSaturator.h"
#include "dsp/VectorReverb.h"

#include <functional>

namespace
{
// Also sets the length of the source signal in run: one second, 48000 frames per channel.
constexpr double sampleRate = 48000.0;
using Array = juce::dsp::IIR::ArrayCoefficients<float>;

// The tone designs of the factory preset "Wide".
std::array<std::array<float, 6>, 6> wideToneDesigns()
{
    const auto gain = [] (float db) { return juce::Decibels::decibelsToGain (db); };
    // Both tone benchmarks filter with this one array, so kernel and framework apply the same six
    // stages in the same order: high-pass, low-pass, low shelf, peak, then two high shelves.
    return { Array::makeHighPass (sampleRate, 85.0f), Array::makeLowPass (sampleRate, 19000.0f),
             Array::makeLowShelf (sampleRate, 120.0f, 0.707f, gain (-0.5f)),
             Array::makePeakFilter (sampleRate, 2500.0f, 0.9f, gain (0.8f)),
             Array::makeHighShelf (sampleRate, 6500.0f, 0.707f, gain (1.5f)),
             Array::makeHighShelf (sampleRate, 12000.0f, 0.707f, gain (2.0f)) };
}

juce::Reverb::Parameters wideReverb()
{
    // Both reverb benchmarks share these parameters; fields left unset keep the framework's
    // defaults.
    juce::Reverb::Parameters p;
    p.roomSize = 0.2f;
    p.damping = 0.36f;
    p.width = 1.0f;
    p.wetLevel = 0.045f;
    p.dryLevel = 0.965f;
    return p;
}

// Runs `process` on a cycled second of voice-like stereo input, block by block.
void run (benchmark::State& state, const std::function<void (juce::AudioBuffer<float>&)>& process)
{
    const int blockSize = (int) state.range (0);
    // The source holds the whole second, and the benchmark processes a block-sized window of it on
    // each iteration.
    juce::AudioBuffer<float> source (2, (int) sampleRate), buffer (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
        {
            // The 6.3 kHz tone is shifted by ch radians, so the two channels differ and stereo
            // code cannot treat them as one.
            const double t = i / sampleRate;
            source.setSample (ch, i, (float) (0.4 * std::sin (juce::MathConstants<double>::twoPi * 180.0 * t)
                                              + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 6300.0 * t + ch)));
        }

    int offset = 0;
    // Flushes denormals on this thread for the whole loop, so decaying reverb and filter tails do
    // not hit slow denormal arithmetic, on either side alike.
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, offset, blockSize);
        // Wrapping at the length minus one block keeps offset + blockSize within the source. With
        // 512 frames the wrap is at 47488, so after offset 47104 comes 47616 % 47488 = 128 and the
        // windows keep shifting.
        offset = (offset + blockSize) % (source.getNumSamples() - blockSize);

        process (buffer);
        // Keeps the compiler from dropping processing whose output nothing else reads.
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // kIsRate divides by elapsed time and kInvert turns the rate into time per unit; the 1e-9
    // scale makes that nanoseconds. For example, 1e6 iterations of 512 frames in 2 s give 2 /
    // 5.12e8 s, about 3.9 ns per frame.
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Kernel_Reverb (benchmark::State& s)
{
    VectorReverb reverb;
    reverb.setSampleRate (sampleRate);
    reverb.setParameters (wideReverb());
    run (s, [&] (auto& b) { reverb.processStereo (b.getWritePointer (0), b.getWritePointer (1), b.getNumSamples()); });
}

void BM_Framework_Reverb (benchmark::State& s)
{
    juce::dsp::Reverb reverb;
    // 512 is the largest block any Arg passes, so one prepare covers both runs.
    reverb.prepare ({ sampleRate, 512, 2 });
    reverb.setParameters (wideReverb());
    run (s, [&] (auto& b)
    {
        juce::dsp::AudioBlock<float> block (b);
        reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
    });
}

void BM_Kernel_Tone (benchmark::State& s)
{
    StereoBiquadCascade<6> cascade;
    const auto designs = wideToneDesigns();
    for (int f = 0; f < 6; ++f)
        cascade.setCoefficients (f, designs[(size_t) f]);
    run (s, [&] (auto& b) { cascade.process (b.getArrayOfWritePointers(), 2, b.getNumSamples()); });
}

void BM_Framework_Tone (benchmark::State& s)
{
    std::array<std::array<juce::dsp::IIR::Filter<float>, 6>, 2> filters;
    const auto designs = wideToneDesigns();
    for (auto& channel : filters)
        for (size_t f = 0; f < 6; ++f)
            channel[f].coefficients = new juce::dsp::IIR::Coefficients<float> (designs[f]);
    run (s, [&] (auto& b)
    {
        juce::dsp::AudioBlock<float> block (b);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            auto single = block.getSingleChannelBlock (ch);
            // The stages run in series, each over the whole channel before the next stage starts.
            for (auto& f : filters[ch])
                f.process (juce::dsp::ProcessContextReplacing<float> (single));
        }
    });
}

void BM_Kernel_Compressors (benchmark::State& s)
{
    VectorCompressorPair pair;
    pair.prepare (sampleRate);
    pair.setThreshold (-20.0f);
    pair.setRatio (3.2f);
    pair.setAttack (10.0f);
    pair.setRelease (80.0f);
    run (s, [&] (auto& b) { pair.process (b.getArrayOfWritePointers(), 2, b.getNumSamples()); });
}

void BM_Framework_Compressors (benchmark::State& s)
{
    std::array<juce::dsp::Compressor<float>, 2> compressors;
    for (auto& c : compressors)
    {
        // Each compressor is prepared as mono and given one channel, so the two channels are
        // compressed independently with the same settings as the kernel pair.
        c.prepare ({ sampleRate, 512, 1 });
        c.setThreshold (-20.0f);
        c.setRatio (3.2f);
        c.setAttack (10.0f);
        c.setRelease (80.0f);
    }
    run (s, [&] (auto& b)
    {
        juce::dsp::AudioBlock<float> block (b);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            auto single = block.getSingleChannelBlock (ch);
            compressors[ch].process (juce::dsp::ProcessContextReplacing<float> (single));
        }
    });
}

void BM_Kernel_DeEsser (benchmark::State& s)
{
    LinkedDeEsser deEsser;
    deEsser.setDetector (Array::makeHighPass (sampleRate, 6500.0f));
    // One-pole coefficients exp(-1 / (time · rate)): 1.5 ms gives exp(-1/72) ≈ 0.9862, and 80 ms
    // gives exp(-1/3840) ≈ 0.99974.
    deEsser.setTimeCoefficients (std::exp (-1.0f / (0.0015f * 48000.0f)), std::exp (-1.0f / (0.08f * 48000.0f)));
    run (s, [&] (auto& b) { deEsser.process (b.getArrayOfWritePointers(), 2, b.getNumSamples(), 22.0f); });
}

void BM_Kernel_Saturation (benchmark::State& s)
{
    // 4 dB is a linear drive of about 1.585.
    const float drive = juce::Decibels::decibelsToGain (4.0f);
    run (s, [&] (auto& b)
    {
        for (int ch = 0; ch < 2; ++ch)
            TanhSaturator::process (b.getWritePointer (ch), b.getNumSamples(), drive, 0.18f);
    });
}

void BM_Framework_Saturation (benchmark::State& s)
{
    const float drive = juce::Decibels::decibelsToGain (4.0f);
    run (s, [&] (auto& b)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* x = b.getWritePointer (ch);
            // Mixes 18 % of tanh(drive · x) into 82 % of x: at x = 0.5 this gives 0.5 + 0.18 ·
            // (0.659 − 0.5) ≈ 0.529.
            for (int i = 0; i < b.getNumSamples(); ++i)
                x[i] = x[i] + 0.18f * (std::tanh (drive * x[i]) - x[i]);
        }
    });
}
} // namespace

// Every stage runs at 64- and 512-frame blocks; the de-esser has no framework benchmark to compare
// with.
BENCHMARK (BM_Framework_Reverb)->Arg (64)->Arg (512);
BENCHMARK (BM_Kernel_Reverb)->Arg (64)->Arg (512);
BENCHMARK (BM_Framework_Tone)->Arg (64)->Arg (512);
BENCHMARK (BM_Kernel_Tone)->Arg (64)->Arg (512);
BENCHMARK (BM_Framework_Compressors)->Arg (64)->Arg (512);
BENCHMARK (BM_Kernel_Compressors)->Arg (64)->Arg (512);
BENCHMARK (BM_Kernel_DeEsser)->Arg (64)->Arg (512);
BENCHMARK (BM_Framework_Saturation)->Arg (64)->Arg (512);
BENCHMARK (BM_Kernel_Saturation)->Arg (64)->Arg (512);
