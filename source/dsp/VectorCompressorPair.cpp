#include "VectorCompressorPair.h"

#include "VectorMaths.h"
#include "WideKernels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

VectorCompressorPair::VectorCompressorPair() noexcept
{
    // The framework's defaults: a ballistics filter at 44.1 kHz until prepared.
    prepare (44100.0);
}

void VectorCompressorPair::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
    update();
    reset();
}

void VectorCompressorPair::reset() noexcept
{
    detector[0] = detector[1] = 0.0f;
}

void VectorCompressorPair::setThreshold (float decibels) noexcept { thresholdDb = decibels; update(); }
void VectorCompressorPair::setRatio (float newRatio) noexcept     { ratio = newRatio; update(); }
void VectorCompressorPair::setAttack (float milliseconds) noexcept { attackMs = milliseconds; update(); }
void VectorCompressorPair::setRelease (float milliseconds) noexcept { releaseMs = milliseconds; update(); }

float VectorCompressorPair::timeConstant (float milliseconds) const noexcept
{
    // As the framework's ballistics filter computes it, in double, then rounded.
    return milliseconds < 1.0e-3f ? 0.0f : (float) std::exp (expFactor / milliseconds);
}

void VectorCompressorPair::update() noexcept
{
    threshold = juce::Decibels::decibelsToGain (thresholdDb, -200.0f);
    thresholdInverse = 1.0f / threshold;
    ratioInverse = 1.0f / ratio;
    attackCte = timeConstant (attackMs);
    releaseCte = timeConstant (releaseMs);
}

void VectorCompressorPair::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    using namespace sse;

    reduction[0] = reduction[1] = 0.0f;

    if (numChannels <= 0)
        return;

    const __m128 attackV = set1 (attackCte), releaseV = set1 (releaseCte);
    float* left = channels[0];
    // A mono block runs the left channel in both lanes and keeps only lane 0's detector.
    float* right = numChannels > 1 ? channels[1] : channels[0];

    // Lane 0 is channel 0's detector, lane 1 channel 1's.
    __m128 y = _mm_setr_ps (detector[0], detector[1], 0.0f, 0.0f);
    // The block's highest detector value: the gain law falls as the detector rises, so the
    // block's largest reduction follows from it alone, without a logarithm per sample.
    __m128 highest = _mm_setzero_ps();

    // A chunk at a time, in a pipeline of two steps: the detectors' recursion over a chunk
    // (a chain of dependent steps that leaves the processor's units mostly idle), then the gain law
    // over the chunk before it (evaluations independent of each other and of the recursion), so
    // that the processor overlaps the two. Full chunks are read and written in place; a partial
    // one is staged with padding, whose detector value of 0 lies below every threshold (gain 1).
    constexpr int chunk = chunkSize;
    alignas (32) float staged[2][chunk], env[2][2][chunk];
    const bool wide = WideKernels::enabled();
    const int channelsWritten = numChannels > 1 ? 2 : 1;

    const auto applyGains = [&] (int buffer, float* const* samples)
    {
        const float* envelopes[] = { env[buffer][0], env[buffer][1] };
        applyGainLaw (envelopes, samples, channelsWritten, chunk, wide);
    };

    int pending = -1;   // start of the chunk whose gains are still to be applied
    int buffer = 0;

    const auto finish = [&] (int start, int b)
    {
        const int len = numSamples - start < chunk ? numSamples - start : chunk;

        if (len == chunk)
        {
            float* samples[] = { left + start, right + start };
            applyGains (b, samples);
            return;
        }

        float* samples[] = { staged[0], staged[1] };
        applyGains (b, samples);

        if (numChannels > 1)
            std::copy_n (staged[1], len, right + start);
        std::copy_n (staged[0], len, left + start);
    };

    for (int start = 0; start < numSamples; start += chunk, buffer ^= 1)
    {
        const int len = numSamples - start < chunk ? numSamples - start : chunk;
        const float* l = left + start;
        const float* r = right + start;

        if (len < chunk)
        {
            // Only the last chunk is partial, so the staging area is free.
            std::copy_n (l, len, staged[0]);
            std::copy_n (r, len, staged[1]);
            std::fill (staged[0] + len, staged[0] + chunk, 0.0f);
            std::fill (staged[1] + len, staged[1] + chunk, 0.0f);
            l = staged[0];
            r = staged[1];
        }

        for (int i = 0; i < chunk; i += 4)
        {
            const __m128 lv = _mm_loadu_ps (l + i), rv = _mm_loadu_ps (r + i);
            const __m128 lo = abs (_mm_unpacklo_ps (lv, rv)), hi = abs (_mm_unpackhi_ps (lv, rv));
            const __m128 x[4] = { lo, _mm_movehl_ps (lo, lo), hi, _mm_movehl_ps (hi, hi) };
            __m128 e[4] = { _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps() };
            const int steps = len - i < 4 ? (len - i > 0 ? len - i : 0) : 4;

            // The framework's ballistics filter, one sample after another.
            for (int t = 0; t < steps; ++t)
            {
                const __m128 cte = select (_mm_cmpgt_ps (x[t], y), attackV, releaseV);
                y = add (x[t], mul (cte, sub (y, x[t])));
                e[t] = y;
                highest = _mm_max_ps (highest, y);
            }

            const __m128 a = _mm_movelh_ps (e[0], e[1]), b = _mm_movelh_ps (e[2], e[3]);
            _mm_store_ps (env[buffer][0] + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_store_ps (env[buffer][1] + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
        }

        if (pending >= 0)
            finish (pending, buffer ^ 1);

        pending = start;
    }

    if (pending >= 0)
        finish (pending, buffer ^ 1);

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, y);
    detector[0] = lanes[0];

    if (numChannels > 1)
        detector[1] = lanes[1];

    _mm_store_ps (lanes, highest);

    for (int c = 0; c < numChannels; ++c)
        reduction[c] = reductionAt (lanes[c]);

    if (numChannels == 1)
        reduction[1] = reduction[0];
}

void VectorCompressorPair::applyGainLaw (const float* const* env, float* const* samples, int channels, int n,
                                         bool wide) const noexcept
{
    using namespace sse;

    if (wide)
    {
        WideKernels::applyGainLaw (env, samples, channels, n, threshold, thresholdInverse, ratioInverse - 1.0f);
        return;
    }

    // Four registers at a time, so that their evaluations overlap: every four-sample vector of
    // every channel.
    using Four = VectorMaths::Bundle<VectorMaths::Sse2, 4>;
    using Maths4 = VectorMaths::Maths<Four>;
    const __m128 thresholdV = set1 (threshold), one = set1 (1.0f);

    constexpr int most = 2 * chunkSize / 4;
    const float* e[most];
    float* x[most];
    int count = 0;

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n && count < most; i += 4, ++count)
        {
            e[count] = env[c] + i;
            x[count] = samples[c] + i;
        }

    // n is a multiple of 8, so count is even; a last pair goes with two unused registers.
    for (int v = 0; v < count; v += 4)
    {
        Four::F level, below;
        int quiet = 0xf;

        for (int r = 0; r < 4; ++r)
        {
            level.v[r] = v + r < count ? _mm_loadu_ps (e[v + r]) : _mm_setzero_ps();
            below.v[r] = _mm_cmplt_ps (level.v[r], thresholdV);
            quiet &= _mm_movemask_ps (below.v[r]);
        }

        // Where every gain is 1 (a quiet passage) the samples stay as they are.
        if (quiet == 0xf)
            continue;

        const auto g = Maths4::pow (Four::mul (level, Four::set1 (thresholdInverse)), Four::set1 (ratioInverse - 1.0f));

        for (int r = 0; r < 4 && v + r < count; ++r)
            _mm_storeu_ps (x[v + r], mul (select (below.v[r], one, g.v[r]), _mm_loadu_ps (x[v + r])));
    }
}

float VectorCompressorPair::reductionAt (float detectorValue) const noexcept
{
    // The gain (e / t)^(1 / ratio - 1) in dB, negated. Also false for a NaN, which must not reach
    // the meters.
    if (! (detectorValue > threshold))
        return 0.0f;

    const float decibels = (1.0f - ratioInverse) * 20.0f * std::log10 (detectorValue * thresholdInverse);
    return std::isfinite (decibels) ? decibels : 0.0f;
}
