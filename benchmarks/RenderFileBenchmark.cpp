// quenfield-render's throughput on a minute of stereo 48 kHz 24-bit WAV through the factory preset
// "Wide" (every section audible), reading and writing the files included: a real-time factor.
#include <benchmark/benchmark.h>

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
} // namespace

BENCHMARK (BM_RenderMinuteOfStereo)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
