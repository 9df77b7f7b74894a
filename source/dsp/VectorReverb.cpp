#include "VectorReverb.h"

#include "SseMaths.h"

#include <algorithm>
#include <cstring>

namespace
{
// The framework's tunings, in samples at 44100 Hz, and its channel spread.
constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr short allPassTunings[] = { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;
constexpr double smoothSeconds = 0.01;
} // namespace

VectorReverb::VectorReverb()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void VectorReverb::setSampleRate (double sampleRate)
{
    jassert (sampleRate > 0);
    const int rate = (int) sampleRate;

    // A line needs one sample at least; the framework's would divide by zero below about 40 Hz.
    const auto lineSize = [rate] (int tuning) { return std::max (1, (rate * tuning) / 44100); };

    size_t total = 0;
    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < numCombs; ++i)
            total += (size_t) (combSize[c][i] = lineSize (combTunings[i] + c * stereoSpread)) + slack;

        for (int i = 0; i < numAllPasses; ++i)
            total += (size_t) (allPassSize[c][i] = lineSize (allPassTunings[i] + c * stereoSpread)) + slack;
    }

    storage.assign (total, 0.0f);
    auto* next = storage.data();
    shortestLine = combSize[0][0];

    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < numCombs; ++i)
        {
            comb[c][i] = next;
            next += combSize[c][i] + slack;
            shortestLine = std::min (shortestLine, combSize[c][i]);
        }

        for (int i = 0; i < numAllPasses; ++i)
        {
            allPass[c][i] = next;
            next += allPassSize[c][i] + slack;
            shortestLine = std::min (shortestLine, allPassSize[c][i]);
        }
    }

    reset();

    damping.reset (sampleRate, smoothSeconds);
    feedback.reset (sampleRate, smoothSeconds);
    dryGain.reset (sampleRate, smoothSeconds);
    wetGain1.reset (sampleRate, smoothSeconds);
    wetGain2.reset (sampleRate, smoothSeconds);
}

void VectorReverb::setParameters (const Parameters& newParameters) noexcept
{
    // The framework's scaling, unchanged.
    const float wet = newParameters.wetLevel * 3.0f;
    dryGain.setTargetValue (newParameters.dryLevel * 2.0f);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));

    const bool frozen = newParameters.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;

    damping.setTargetValue (frozen ? 0.0f : parameters.damping * 0.4f);
    feedback.setTargetValue (frozen ? 1.0f : parameters.roomSize * 0.28f + 0.7f);
}

void VectorReverb::reset() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    std::fill (&combLast[0][0], &combLast[0][0] + numChannels * numCombs, 0.0f);
    position[0] = position[1] = 0;
}

void VectorReverb::makeRoom (int channel, int needed) noexcept
{
    auto& pos = position[channel];

    if (pos + needed <= slack)
        return;

    // The samples still to be read go back to the start of each line.
    for (int i = 0; i < numCombs; ++i)
        std::memmove (comb[channel][i], comb[channel][i] + pos, sizeof (float) * (size_t) combSize[channel][i]);

    for (int i = 0; i < numAllPasses; ++i)
        std::memmove (allPass[channel][i], allPass[channel][i] + pos, sizeof (float) * (size_t) allPassSize[channel][i]);

    pos = 0;
}

bool VectorReverb::isRamping (bool stereo) const noexcept
{
    return damping.isSmoothing() || feedback.isSmoothing() || dryGain.isSmoothing()
           || wetGain1.isSmoothing() || (stereo && wetGain2.isSmoothing());
}

void VectorReverb::nextRamps (Ramps& r, bool stereo) noexcept
{
    if (! isRamping (stereo))
    {
        // Not smoothing, the framework's values are the targets.
        const float d = damping.getTargetValue();
        for (int t = 0; t < 4; ++t)
        {
            r.damp[t] = _mm_set1_ps (d);
            r.oneMinusDamp[t] = _mm_set1_ps (1.0f - d);
            r.feedback[t] = _mm_set1_ps (feedback.getTargetValue());
        }

        r.dry = _mm_set1_ps (dryGain.getTargetValue());
        r.wet1 = _mm_set1_ps (wetGain1.getTargetValue());
        r.wet2 = _mm_set1_ps (wetGain2.getTargetValue());
        return;
    }

    // The same calls the framework makes for each sample (mono never advances the second wet gain).
    alignas (16) float dry[4], wet1[4], wet2[4] = {};

    for (int t = 0; t < 4; ++t)
    {
        const float d = damping.getNextValue();
        r.damp[t] = _mm_set1_ps (d);
        r.oneMinusDamp[t] = _mm_set1_ps (1.0f - d);
        r.feedback[t] = _mm_set1_ps (feedback.getNextValue());
        dry[t] = dryGain.getNextValue();
        wet1[t] = wetGain1.getNextValue();
        if (stereo)
            wet2[t] = wetGain2.getNextValue();
    }

    r.dry = _mm_load_ps (dry);
    r.wet1 = _mm_load_ps (wet1);
    r.wet2 = _mm_load_ps (wet2);
}

template <bool stereo>
void VectorReverb::processGroup (float* left, float* right, const Ramps& r) noexcept
{
    using namespace sse;
    constexpr int channels = stereo ? 2 : 1;
    constexpr size_t groups = (size_t) channels * numCombs / 4;

    const __m128 inL = _mm_loadu_ps (left);
    const __m128 inR = stereo ? _mm_loadu_ps (right) : inL;
    const __m128 input = stereo ? mul (add (inL, inR), set1 (gain)) : mul (inL, set1 (gain));
    const __m128 in[4] = { _mm_shuffle_ps (input, input, 0x00), _mm_shuffle_ps (input, input, 0x55),
                           _mm_shuffle_ps (input, input, 0xaa), _mm_shuffle_ps (input, input, 0xff) };

    // Groups of four combs: (channel 0, combs 0-3), (channel 0, combs 4-7), then channel 1's.
    __m128 sum[(size_t) channels];
    __m128 cols[groups][4], last[groups];

    for (int c = 0; c < channels; ++c)
    {
        sum[c] = _mm_setzero_ps();

        for (int half = 0; half < 2; ++half)
        {
            const int g = c * 2 + half;
            float* const* lines = comb[c] + half * 4;
            const int p = position[c];

            // Each comb's next four outputs, written at least four samples ago; summed in the
            // framework's order, comb 0 first.
            for (int k = 0; k < 4; ++k)
            {
                cols[g][k] = _mm_loadu_ps (lines[k] + p);
                sum[c] = add (sum[c], cols[g][k]);
            }

            _MM_TRANSPOSE4_PS (cols[g][0], cols[g][1], cols[g][2], cols[g][3]);
            last[g] = _mm_load_ps (combLast[c] + half * 4);
        }
    }

    // The one-pole recursions, four combs per vector, one sample after another; the groups are
    // independent and interleaved, so their chains of dependent steps overlap.
    for (int t = 0; t < 4; ++t)
        for (size_t g = 0; g < groups; ++g)
        {
            last[g] = undenormalise (add (mul (cols[g][t], r.oneMinusDamp[t]), mul (last[g], r.damp[t])));
            cols[g][t] = undenormalise (add (in[t], mul (last[g], r.feedback[t])));
        }

    for (int c = 0; c < channels; ++c)
    {
        const int p = position[c];

        for (int half = 0; half < 2; ++half)
        {
            const int g = c * 2 + half;
            _mm_store_ps (combLast[c] + half * 4, last[g]);
            _MM_TRANSPOSE4_PS (cols[g][0], cols[g][1], cols[g][2], cols[g][3]);

            for (int k = 0; k < 4; ++k)
                _mm_storeu_ps (comb[c][half * 4 + k] + p + combSize[c][half * 4 + k], cols[g][k]);
        }

        for (int j = 0; j < numAllPasses; ++j)
        {
            float* line = allPass[c][j];
            const __m128 buffered = _mm_loadu_ps (line + p);
            _mm_storeu_ps (line + p + allPassSize[c][j], undenormalise (add (sum[c], mul (buffered, set1 (0.5f)))));
            sum[c] = sub (buffered, sum[c]);
        }

        position[c] = p + 4;
    }

    const __m128 dry = r.dry, wet1 = r.wet1;

    if constexpr (stereo)
    {
        const __m128 wet2 = r.wet2;
        _mm_storeu_ps (left, add (add (mul (sum[0], wet1), mul (sum[1], wet2)), mul (inL, dry)));
        _mm_storeu_ps (right, add (add (mul (sum[1], wet1), mul (sum[0], wet2)), mul (inR, dry)));
    }
    else
    {
        _mm_storeu_ps (left, add (mul (sum[0], wet1), mul (inL, dry)));
    }
}

float VectorReverb::processSampleCombs (int c, float input, float damp, float feedbackLevel) noexcept
{
    const int p = position[c];
    float output = 0.0f;

    for (int j = 0; j < numCombs; ++j)
    {
        float* line = comb[c][j];
        const float delayed = line[p];
        float& last = combLast[c][j];
        last = sse::undenormalise ((delayed * (1.0f - damp)) + (last * damp));
        line[p + combSize[c][j]] = sse::undenormalise (input + (last * feedbackLevel));
        output += delayed;
    }

    return output;
}

float VectorReverb::processSampleAllPasses (int c, float input) noexcept
{
    const int p = position[c];

    for (int j = 0; j < numAllPasses; ++j)
    {
        float* line = allPass[c][j];
        const float buffered = line[p];
        line[p + allPassSize[c][j]] = sse::undenormalise (input + (buffered * 0.5f));
        input = buffered - input;
    }

    position[c] = p + 1;
    return input;
}

template <bool stereo>
void VectorReverb::processSingle (float* left, float* right) noexcept
{
    const float input = stereo ? (*left + *right) * gain : *left * gain;
    const float damp = damping.getNextValue();
    const float feedbackLevel = feedback.getNextValue();

    makeRoom (0, 1);
    const float outL = processSampleAllPasses (0, processSampleCombs (0, input, damp, feedbackLevel));

    const float dry = dryGain.getNextValue();
    const float wet1 = wetGain1.getNextValue();

    if constexpr (stereo)
    {
        makeRoom (1, 1);
        const float outR = processSampleAllPasses (1, processSampleCombs (1, input, damp, feedbackLevel));
        const float wet2 = wetGain2.getNextValue();

        const float l = *left, r = *right;
        *left = outL * wet1 + outR * wet2 + l * dry;
        *right = outR * wet1 + outL * wet2 + r * dry;
    }
    else
    {
        *left = outL * wet1 + *left * dry;
    }
}

void VectorReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    int i = 0;

    if (vectorisable())
    {
        Ramps ramps;
        bool constant = false;

        for (; i + 4 <= numSamples; i += 4)
        {
            makeRoom (0, 4);
            makeRoom (1, 4);
            // Constant values are set up once; ramps sample by sample.
            if (const bool ramping = isRamping (true); ramping || ! constant)
            {
                nextRamps (ramps, true);
                constant = ! ramping;
            }
            processGroup<true> (left + i, right + i, ramps);
        }
    }

    for (; i < numSamples; ++i)
        processSingle<true> (left + i, right + i);
}

void VectorReverb::processMono (float* samples, int numSamples) noexcept
{
    int i = 0;

    if (vectorisable())
    {
        Ramps ramps;
        bool constant = false;

        for (; i + 4 <= numSamples; i += 4)
        {
            makeRoom (0, 4);
            // Constant values are set up once; ramps sample by sample.
            if (const bool ramping = isRamping (false); ramping || ! constant)
            {
                nextRamps (ramps, false);
                constant = ! ramping;
            }
            processGroup<false> (samples + i, nullptr, ramps);
        }
    }

    for (; i < numSamples; ++i)
        processSingle<false> (samples + i, nullptr);
}
