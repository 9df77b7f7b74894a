#pragma once

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

// The input and the counters shared by the audio benchmarks.
namespace benchmarksignal
{
inline constexpr double sampleRate = 48000.0;

// A second of a voice-like stereo signal (a 180 Hz tone with some 6.3 kHz "sibilance"), cut into
// blocks, so that a benchmark cycles through changing input.
inline std::vector<juce::AudioBuffer<float>> voiceLikeBlocks (int blockSize)
{
    std::vector<juce::AudioBuffer<float>> blocks;

    for (int offset = 0; offset < (int) sampleRate; offset += blockSize)
    {
        auto& buffer = blocks.emplace_back (2, blockSize);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const double t = (double) (offset + i) / sampleRate;
                buffer.setSample (ch, i, (float) (0.4 * std::sin (juce::MathConstants<double>::twoPi * 180.0 * t)
                                                  + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 6300.0 * t + ch)));
            }
    }

    return blocks;
}

// ns per stereo frame (from CPU time) and the real-time factor.
inline void report (benchmark::State& state, int blockSize)
{
    const double frames = (double) state.iterations() * blockSize;
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace benchmarksignal
