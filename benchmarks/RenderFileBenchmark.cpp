// quenfield-render's throughput on a minute of stereo 48 kHz 24-bit WAV through the factory preset
// "Wide" (every section audible), reading and writing the files included: a real-time factor.
// Beside it, what the loudness measurement in that render costs, and a folder of eight such files
// rendered one at a time and two at once.
#include <benchmark/benchmark.h>

#include "LoudnessMeter.h"
#include "QuenfieldRenderer.h"

#include <cmath>
#include <sstream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double seconds = 60.0;

juce::File writeTestFile (const juce::File& folder)
{
    const auto file = folder.getChildFile ("minute.wav");
    const int length = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (7);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const double t = (double) i / sampleRate;
            buffer.setSample (ch, i, (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 180.0 * t + ch)
                                              + 0.08 * std::sin (juce::MathConstants<double>::twoPi * 6300.0 * t)
                                              + 0.02 * (random.nextDouble() * 2.0 - 1.0)));
        }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, length);
    return file;
}

void BM_RenderMinuteOfStereo (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("quenfield-render-benchmark", {}, false);
    folder.createDirectory();
    const auto input = writeTestFile (folder);

    RenderOptions options;
    RenderOptions::parse ({ "--preset", "Wide", input.getFullPathName(), "-o", folder.getChildFile ("out.wav").getFullPathName() },
                          options);

    for (auto _ : state)
    {
        std::ostringstream out, err;
        QuenfieldRenderer renderer (options, out, err, false);

        if (renderer.run() != 0)
            state.SkipWithError (err.str().c_str());
    }

    state.counters["x_realtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    folder.deleteRecursively();
}

// The measurement a render does on top of the chain: the input's and the output's loudness,
// loudness range and true peak (libebur128), fed in the render's blocks. Its share of a render is
// this time over BM_RenderMinuteOfStereo's less this time.
void BM_RenderMeasurementOfMinute (benchmark::State& state)
{
    const int length = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> block (2, RenderOptions::defaultBlockSize);
    juce::Random random (7);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (ch, i, (float) (0.3 * (random.nextDouble() * 2.0 - 1.0)));

    for (auto _ : state)
    {
        LoudnessMeter input (2, sampleRate), output (2, sampleRate);

        for (int position = 0; position < length; position += block.getNumSamples())
        {
            input.add (block, block.getNumSamples());
            output.add (block, block.getNumSamples());
        }

        benchmark::DoNotOptimize (input.getFigures());
        benchmark::DoNotOptimize (output.getFigures());
    }

    state.counters["x_realtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

// Eight one-minute files, rendered with --jobs 1 and --jobs 2: the speed-up is the ratio of the
// two times (on two free cores; say what else the machine was doing).
void BM_RenderFolderOfEightMinutes (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("quenfield-render-folder-benchmark", {}, false);
    folder.createDirectory();
    const auto first = writeTestFile (folder);

    juce::StringArray arguments { "--preset", "Wide", "--jobs", juce::String (state.range (0)) };

    for (int i = 0; i < 8; ++i)
    {
        const auto copy = folder.getChildFile ("minute-" + juce::String (i) + ".wav");
        first.copyFileTo (copy);
        arguments.add (copy.getFullPathName());
    }

    arguments.addArray ({ "-o", folder.getChildFile ("out").getFullPathName() });
    RenderOptions options;
    RenderOptions::parse (arguments, options);

    for (auto _ : state)
    {
        std::ostringstream out, err;
        QuenfieldRenderer renderer (options, out, err, false);

        if (renderer.run() != 0)
            state.SkipWithError (err.str().c_str());
    }

    state.counters["x_realtime"] = benchmark::Counter (8.0 * seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (BM_RenderMinuteOfStereo)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_RenderMeasurementOfMinute)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_RenderFolderOfEightMinutes)->Arg (1)->Arg (2)->ArgName ("jobs")->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
