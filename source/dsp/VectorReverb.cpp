#include "VectorReverb.h"

#include "SseMaths.h"
#include "WideKernels.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// The framework's tunings, in samples at 44100 Hz, and its channel spread.
constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr short allPassTunings[] = { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;
constexpr double smoothSeconds = 0.01;
} // namespace

namespace
{
struct Sse2 {};
} // namespace

VectorReverb::VectorReverb()
{
    const auto wide = WideKernels::enabled();
    monoGroup = wide ? WideKernels::reverbGroup (false) : &ReverbGroup::process<Sse2, false>;
    stereoGroup = wide ? WideKernels::reverbGroup (true) : &ReverbGroup::process<Sse2, true>;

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
        for (int j = 0; j < numLines; ++j)
        {
            const int tuning = j < numCombs ? combTunings[j] : allPassTunings[j - numCombs];
            total += (size_t) (rings[c][j].size = lineSize (tuning + c * stereoSpread)) + tail;
        }

    storage.assign (total, 0.0f);
    auto* next = storage.data();
    shortestLine = rings[0][0].size;

    for (auto& channel : rings)
        for (auto& ring : channel)
        {
            ring.start = next;
            next += ring.size + tail;
            shortestLine = std::min (shortestLine, ring.size);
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
    lines.gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;

    damping.setTargetValue (frozen ? 0.0f : parameters.damping * 0.4f);
    feedback.setTargetValue (frozen ? 1.0f : parameters.roomSize * 0.28f + 0.7f);
}

void VectorReverb::reset() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    std::fill (&lines.combLast[0][0], &lines.combLast[0][0] + numChannels * numCombs, 0.0f);

    for (int c = 0; c < numChannels; ++c)
    {
        for (auto& ring : rings[c])
            ring.index = 0;

        lines.position[c] = 0;
        startRun (c);
    }
}

// Ends the run the channel's lines are in and starts the next. A run never both writes a line's
// first four samples and reads their copy after its end: from an index below `tail` it stops at
// the line's end, from any other one at most `tail` samples past it. So between runs the copy
// and the first samples are equal, and bringing the whole copy over, or the whole of the first
// samples, moves only what the run wrote: a fixed four-sample copy, no call.
void VectorReverb::startRun (int channel) noexcept
{
    const int advanced = lines.position[channel];
    int length = std::numeric_limits<int>::max();

    const auto next = [&] (Ring& ring, float*& pointer)
    {
        float* const line = ring.start;
        const int size = ring.size, end = ring.index + advanced;

        // Shorter lines are only run one sample at a time and never read their copy.
        if (size >= tail)
        {
            if (ring.index < tail)
                std::memcpy (line + size, line, sizeof (float) * tail);
            else if (end > size)
                std::memcpy (line, line + size, sizeof (float) * tail);
        }

        const int index = end >= size ? end - size : end;
        ring.index = index;
        pointer = line + index;
        length = std::min (length, (index < tail ? size : size + tail) - index);
    };

    for (int j = 0; j < numCombs; ++j)
        next (rings[channel][j], lines.comb[channel][j]);

    for (int j = 0; j < numAllPasses; ++j)
        next (rings[channel][numCombs + j], lines.allPass[channel][j]);

    lines.position[channel] = 0;
    runLength[channel] = length;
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

float VectorReverb::processSampleCombs (int c, float input, float damp, float feedbackLevel) noexcept
{
    const int p = lines.position[c];
    float output = 0.0f;

    for (int j = 0; j < numCombs; ++j)
    {
        float* line = lines.comb[c][j];
        const float delayed = line[p];
        float& last = lines.combLast[c][j];
        last = sse::undenormalise ((delayed * (1.0f - damp)) + (last * damp));
        line[p] = sse::undenormalise (input + (last * feedbackLevel));
        output += delayed;
    }

    return output;
}

float VectorReverb::processSampleAllPasses (int c, float input) noexcept
{
    const int p = lines.position[c];

    for (int j = 0; j < numAllPasses; ++j)
    {
        float* line = lines.allPass[c][j];
        const float buffered = line[p];
        line[p] = sse::undenormalise (input + (buffered * 0.5f));
        input = buffered - input;
    }

    lines.position[c] = p + 1;
    return input;
}

template <bool stereo>
void VectorReverb::processSingle (float* left, float* right) noexcept
{
    const float input = stereo ? (*left + *right) * lines.gain : *left * lines.gain;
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

        while (i + 4 <= numSamples)
        {
            makeRoom (0, 4);
            makeRoom (1, 4);
            // Constant values are set up once and run up to the end of the run; ramps four samples
            // at a time.
            const bool ramping = isRamping (true);
            if (ramping || ! constant)
            {
                nextRamps (ramps, true);
                constant = ! ramping;
            }
            const int groups = ramping ? 1 : std::min ({ numSamples - i, room (0), room (1) }) / 4;
            stereoGroup (lines, left + i, right + i, ramps, groups);
            i += 4 * groups;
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

        while (i + 4 <= numSamples)
        {
            makeRoom (0, 4);
            const bool ramping = isRamping (false);
            if (ramping || ! constant)
            {
                nextRamps (ramps, false);
                constant = ! ramping;
            }
            const int groups = ramping ? 1 : std::min (numSamples - i, room (0)) / 4;
            monoGroup (lines, samples + i, nullptr, ramps, groups);
            i += 4 * groups;
        }
    }

    for (; i < numSamples; ++i)
        processSingle<false> (samples + i, nullptr);
}
