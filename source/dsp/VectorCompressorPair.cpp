#include "VectorCompressorPair.h"

#include "VectorMaths.h"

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

    if (numChannels <= 0)
        return;

    const __m128 attackV = set1 (attackCte), releaseV = set1 (releaseCte);
    const __m128 thresholdV = set1 (threshold), thresholdInverseV = set1 (thresholdInverse);
    const __m128 exponent = set1 (ratioInverse - 1.0f), one = set1 (1.0f);

    float* left = channels[0];
    // A mono block runs the left channel in both lanes and keeps only lane 0's detector.
    float* right = numChannels > 1 ? channels[1] : channels[0];

    // Lane 0 is channel 0's detector, lane 1 channel 1's.
    __m128 y = _mm_setr_ps (detector[0], detector[1], 0.0f, 0.0f);

    for (int i = 0; i < numSamples; i += 4)
    {
        const int len = numSamples - i < 4 ? numSamples - i : 4;
        alignas (16) float tail[2][4] = {};
        const float* l = left + i;
        const float* r = right + i;

        if (len < 4)
        {
            std::copy_n (l, len, tail[0]);
            std::copy_n (r, len, tail[1]);
            l = tail[0];
            r = tail[1];
        }

        const __m128 inL = _mm_loadu_ps (l), inR = _mm_loadu_ps (r);
        const __m128 lo = abs (_mm_unpacklo_ps (inL, inR)), hi = abs (_mm_unpackhi_ps (inL, inR));
        const __m128 x[4] = { lo, _mm_movehl_ps (lo, lo), hi, _mm_movehl_ps (hi, hi) };
        __m128 e[4] = { one, one, one, one };

        // The framework's ballistics filter, one sample after another.
        for (int t = 0; t < len; ++t)
        {
            const __m128 cte = select (_mm_cmpgt_ps (x[t], y), attackV, releaseV);
            y = add (x[t], mul (cte, sub (y, x[t])));
            e[t] = y;
        }

        // The gain law, off the detectors' chain of dependent steps, so the next samples'
        // detector steps overlap it. Below the threshold the gain is exactly 1.
        const __m128 a = _mm_movelh_ps (e[0], e[1]), b = _mm_movelh_ps (e[2], e[3]);
        const __m128 eL = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 eR = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
        const __m128 belowL = _mm_cmplt_ps (eL, thresholdV), belowR = _mm_cmplt_ps (eR, thresholdV);
        __m128 outL = inL, outR = inR;

        // Quiet passages skip the gain law: every gain is 1 there, and x * 1 is x.
        if (_mm_movemask_ps (_mm_and_ps (belowL, belowR)) != 0xf)
        {
            const __m128 gL = VectorMaths::pow (mul (eL, thresholdInverseV), exponent);
            const __m128 gR = VectorMaths::pow (mul (eR, thresholdInverseV), exponent);
            outL = mul (select (belowL, one, gL), inL);
            outR = mul (select (belowR, one, gR), inR);
        }

        if (len == 4)
        {
            _mm_storeu_ps (right + i, outR);
            _mm_storeu_ps (left + i, outL);
        }
        else
        {
            _mm_store_ps (tail[1], outR);
            _mm_store_ps (tail[0], outL);
            std::copy_n (tail[1], len, right + i);
            std::copy_n (tail[0], len, left + i);
        }
    }

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, y);
    detector[0] = lanes[0];

    if (numChannels > 1)
        detector[1] = lanes[1];
}
