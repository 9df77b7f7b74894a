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

void VectorReverb::nextRamps (Ramps& r, bool stereo) noexcept
{
    const bool ramping = damping.isSmoothing() || feedback.isSmoothing() || dryGain.isSmoothing()
                         || wetGain1.isSmoothing() || (stereo && wetGain2.isSmoothing());

    if (! ramping)
    {
        // Not smoothing, the framework's values are the targets.
        const float d = damping.getTargetValue();
        std::fill_n (r.damp, 4, d);
        std::fill_n (r.oneMinusDamp, 4, 1.0f - d);
        std::fill_n (r.feedback, 4, feedback.getTargetValue());
        std::fill_n (r.dry, 4, dryGain.getTargetValue());
        std::fill_n (r.wet1, 4, wetGain1.getTargetValue());
        std::fill_n (r.wet2, 4, wetGain2.getTargetValue());
        return;
    }

    // The same calls the framework makes for each sample (mono never advances the second wet gain).
    for (int t = 0; t < 4; ++t)
    {
        r.damp[t] = damping.getNextValue();
        r.oneMinusDamp[t] = 1.0f - r.damp[t];
        r.feedback[t] = feedback.getNextValue();
        r.dry[t] = dryGain.getNextValue();
        r.wet1[t] = wetGain1.getNextValue();
        r.wet2[t] = stereo ? wetGain2.getNextValue() : 0.0f;
    }
}

template <bool stereo>
void VectorReverb::processGroup (float* left, float* right, const Ramps& r) noexcept
{
    using namespace sse;
    constexpr int channels = stereo ? 2 : 1;

    const __m128 inL = _mm_loadu_ps (left);
    const __m128 inR = stereo ? _mm_loadu_ps (right) : inL;
    const __m128 input = stereo ? mul (add (inL, inR), set1 (gain)) : mul (inL, set1 (gain));

    alignas (16) float in[4];
    _mm_store_ps (in, input);

    __m128 out[(size_t) channels];

    for (int c = 0; c < channels; ++c)
    {
        const int p = position[c];
        __m128 sum = _mm_setzero_ps();

        for (int group = 0; group < numCombs; group += 4)
        {
            float* const* lines = comb[c] + group;
            const int* sizes = combSize[c] + group;

            // Each comb's next four outputs: written at least four samples ago.
            __m128 rows[4];
            for (int k = 0; k < 4; ++k)
            {
                rows[k] = _mm_loadu_ps (lines[k] + p);
                sum = add (sum, rows[k]);
            }

            __m128 cols[4] = { rows[0], rows[1], rows[2], rows[3] };
            _MM_TRANSPOSE4_PS (cols[0], cols[1], cols[2], cols[3]);

            // Four combs per vector, one sample after another.
            __m128 last = _mm_load_ps (combLast[c] + group);

            for (int t = 0; t < 4; ++t)
            {
                last = undenormalise (add (mul (cols[t], set1 (r.oneMinusDamp[t])), mul (last, set1 (r.damp[t]))));
                cols[t] = undenormalise (add (set1 (in[t]), mul (last, set1 (r.feedback[t]))));
            }

            _mm_store_ps (combLast[c] + group, last);
            _MM_TRANSPOSE4_PS (cols[0], cols[1], cols[2], cols[3]);

            for (int k = 0; k < 4; ++k)
                _mm_storeu_ps (lines[k] + p + sizes[k], cols[k]);
        }

        for (int j = 0; j < numAllPasses; ++j)
        {
            float* line = allPass[c][j];
            const __m128 buffered = _mm_loadu_ps (line + p);
            _mm_storeu_ps (line + p + allPassSize[c][j], undenormalise (add (sum, mul (buffered, set1 (0.5f)))));
            sum = sub (buffered, sum);
        }

        out[c] = sum;
        position[c] = p + 4;
    }

    const __m128 dry = _mm_load_ps (r.dry), wet1 = _mm_load_ps (r.wet1);

    if constexpr (stereo)
    {
        const __m128 wet2 = _mm_load_ps (r.wet2);
        _mm_storeu_ps (left, add (add (mul (out[0], wet1), mul (out[1], wet2)), mul (inL, dry)));
        _mm_storeu_ps (right, add (add (mul (out[1], wet1), mul (out[0], wet2)), mul (inR, dry)));
    }
    else
    {
        _mm_storeu_ps (left, add (mul (out[0], wet1), mul (inL, dry)));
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

        for (; i + 4 <= numSamples; i += 4)
        {
            makeRoom (0, 4);
            makeRoom (1, 4);
            nextRamps (ramps, true);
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

        for (; i + 4 <= numSamples; i += 4)
        {
            makeRoom (0, 4);
            nextRamps (ramps, false);
            processGroup<false> (samples + i, nullptr, ramps);
        }
    }

    for (; i < numSamples; ++i)
        processSingle<false> (samples + i, nullptr);
}
