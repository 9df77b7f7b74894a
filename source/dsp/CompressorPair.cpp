#include "CompressorPair.h"

#include "VectorMaths.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
constexpr int chunk = 64;
} // namespace

CompressorPair::CompressorPair() noexcept
{
    // The framework's defaults: a ballistics filter at 44.1 kHz until prepared.
    prepare (44100.0);
}

void CompressorPair::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
    update();
    reset();
}

void CompressorPair::reset() noexcept
{
    detector[0] = detector[1] = 0.0f;
}

void CompressorPair::setThreshold (float decibels) noexcept { thresholdDb = decibels; update(); }
void CompressorPair::setRatio (float newRatio) noexcept     { ratio = newRatio; update(); }
void CompressorPair::setAttack (float milliseconds) noexcept { attackMs = milliseconds; update(); }
void CompressorPair::setRelease (float milliseconds) noexcept { releaseMs = milliseconds; update(); }

float CompressorPair::timeConstant (float milliseconds) const noexcept
{
    // As the framework's ballistics filter computes it, in double, then rounded.
    return milliseconds < 1.0e-3f ? 0.0f : (float) std::exp (expFactor / milliseconds);
}

void CompressorPair::update() noexcept
{
    threshold = juce::Decibels::decibelsToGain (thresholdDb, -200.0f);
    thresholdInverse = 1.0f / threshold;
    ratioInverse = 1.0f / ratio;
    attackCte = timeConstant (attackMs);
    releaseCte = timeConstant (releaseMs);
}

void CompressorPair::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    using namespace sse;
    const int n = numChannels < 2 ? numChannels : 2;

    if (n <= 0)
        return;

    const __m128 thresholdV = set1 (threshold), thresholdInverseV = set1 (thresholdInverse);
    const __m128 exponent = set1 (ratioInverse - 1.0f), one = set1 (1.0f);

    // Detector values of a chunk, padded to whole vectors.
    alignas (16) float env[2][chunk];
    alignas (16) float input[2][chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int len = numSamples - start < chunk ? numSamples - start : chunk;

        // The recursions, both channels in one loop so that the two chains overlap.
        for (int c = 0; c < n; ++c)
            for (int i = 0; i < chunk; ++i)
                input[c][i] = i < len ? channels[c][start + i] : 0.0f;

        if (n == 2)
        {
            float y0 = detector[0], y1 = detector[1];

            for (int i = 0; i < len; ++i)
            {
                const float x0 = std::abs (input[0][i]), x1 = std::abs (input[1][i]);
                y0 = x0 + (x0 > y0 ? attackCte : releaseCte) * (y0 - x0);
                y1 = x1 + (x1 > y1 ? attackCte : releaseCte) * (y1 - x1);
                env[0][i] = y0;
                env[1][i] = y1;
            }

            detector[0] = y0;
            detector[1] = y1;
        }
        else
        {
            float y0 = detector[0];

            for (int i = 0; i < len; ++i)
            {
                const float x0 = std::abs (input[0][i]);
                y0 = x0 + (x0 > y0 ? attackCte : releaseCte) * (y0 - x0);
                env[0][i] = y0;
            }

            detector[0] = y0;
        }

        // The gain law, four samples at a time; below the threshold the gain is exactly 1.
        for (int c = 0; c < n; ++c)
        {
            for (int i = len; i < chunk; ++i)
                env[c][i] = 1.0f;

            for (int i = 0; i < len; i += 4)
            {
                const __m128 e = _mm_load_ps (env[c] + i);
                const __m128 below = _mm_cmplt_ps (e, thresholdV);
                const __m128 g = select (below, one, VectorMaths::pow (mul (e, thresholdInverseV), exponent));
                _mm_store_ps (input[c] + i, mul (g, _mm_load_ps (input[c] + i)));
            }

            for (int i = 0; i < len; ++i)
                channels[c][start + i] = input[c][i];
        }
    }
}
