#pragma once

// AVX2 versions (eight lanes) of the heaviest loops: the compressors' gain law, the saturation's
// tanh and the reverb's four-sample step. Chosen at run time: SSE2 stays the baseline. Both widths run the same
// operations in the same order, so they give the same bits.
#include "ReverbGroup.h"

namespace WideKernels
{
// True when the processor has AVX2 (and the system keeps its registers) and no test turned it off.
bool enabled() noexcept;
// Tests: false runs the SSE2 loops only.
void setEnabled (bool shouldBeEnabled) noexcept;

// samples[c][i] *= env[c][i] < threshold ? 1 : pow (env[c][i] * thresholdInverse, exponent), for
// each of `channels` channels; n a multiple of 8, channels * n at most 512.
void applyGainLaw (const float* const* env, float* const* samples, int channels, int n, float threshold,
                   float thresholdInverse, float exponent) noexcept;

// samples[i] += mix * (tanh (drive * samples[i]) - samples[i]), for any n.
void saturate (float* samples, int n, float drive, float mix) noexcept;

// The reverb's four-sample step with a channel's eight combs, and both channels' all-passes, in
// one vector.
ReverbGroup::Function reverbGroup (bool stereo) noexcept;
} // namespace WideKernels
