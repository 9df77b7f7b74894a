#pragma once

#include "SseMaths.h"

#include <array>

// Broadband de-esser over one or two channels, linked: a high-passed copy of each channel is
// rectified, the channels' mean sets one smoothed envelope (attack and release one-poles), and
// above a threshold the envelope turns both channels down by one gain, never below a floor.
// The detector filter (the framework's transposed direct form II arithmetic, both channels in one
// vector) and the envelope run in one loop, so that their chains of dependent steps overlap; the
// filter state is snapped to zero at the end of each chunk, as a framework filter run over that
// chunk does. The gains are then worked out four samples at a time.
class LinkedDeEsser
{
public:
    static constexpr int chunkSize = 256;
    static constexpr float threshold = 0.03f, scale = 35.0f, gainFloor = 0.35f;

    // A framework high-pass design (juce::dsp::IIR::ArrayCoefficients order); keeps the state.
    void setDetector (const std::array<float, 6>& design) noexcept;
    // One-pole coefficients, e.g. exp (-1 / (seconds * sampleRate)).
    void setTimeCoefficients (float attack, float release) noexcept;

    void reset() noexcept;

    // amount: 0 to 100 percent. numChannels is 1 or 2.
    void process (float* const* channels, int numChannels, int numSamples, float amount) noexcept;

    float getEnvelope() const noexcept           { return envelope; }
    // The lowest gain applied in the last processed block, as a reduction in dB (0 or more).
    float getReductionDecibels() const noexcept  { return reduction; }
    // Normalised b0, b1, b2, a1, a2 of the detector's filter.
    std::array<float, 5> getDetectorCoefficients() const noexcept  { return coefficients; }

private:
    friend class DynamicsPass;

    // The detector's and the envelope's constants, as the step takes them.
    struct Terms
    {
        __m128 b0, b1, b2, a1, a2;                                 // broadcast
        __m128 attackCoeff, releaseCoeff, attackKeep, releaseKeep;  // lane 0
    };

    Terms terms() const noexcept;

    // One sample: the high-passed copy of both channels (lanes 0 and 1 of x) in the framework's
    // filter arithmetic, their mean magnitude (over one channel when not stereo), then the envelope
    // in lane 0, which it returns. Without a branch: a rise or fall on a rectified signal is as good
    // as random, and a mispredicted branch costs more than working out both outcomes; each outcome
    // is the same arithmetic as (1 - k) * s + k * env with its own k.
    static __m128 step (const Terms& k, __m128 x, bool stereo, __m128& s1, __m128& s2, __m128 envelope) noexcept
    {
        using namespace sse;
        const __m128 y = add (mul (x, k.b0), s1);
        s1 = add (sub (mul (x, k.b1), mul (y, k.a1)), s2);
        s2 = sub (mul (x, k.b2), mul (y, k.a2));

        __m128 s = abs (y);

        if (stereo)
            s = _mm_mul_ss (_mm_add_ss (s, _mm_shuffle_ps (s, s, _MM_SHUFFLE (1, 1, 1, 1))), _mm_set_ss (1.0f / 2.0f));

        const __m128 rising = _mm_cmplt_ss (envelope, s);
        const __m128 attacked = _mm_add_ss (_mm_mul_ss (k.attackKeep, s), _mm_mul_ss (k.attackCoeff, envelope));
        const __m128 released = _mm_add_ss (_mm_mul_ss (k.releaseKeep, s), _mm_mul_ss (k.releaseCoeff, envelope));
        return select (rising, attacked, released);
    }

    // samples[i] *= gains[i] for len samples; gains 16-byte aligned.
    static void applyGains (float* samples, const float* gains, int len) noexcept
    {
        int i = 0;

        for (; i + 4 <= len; i += 4)
            _mm_storeu_ps (samples + i, sse::mul (_mm_loadu_ps (samples + i), _mm_load_ps (gains + i)));

        for (; i < len; ++i)
            samples[i] *= gains[i];
    }

    // Turns the envelope's levels into gains in place (padded a multiple of 4); returns the lowest
    // gain so far, lane by lane.
    static __m128 levelsToGains (float* level, int padded, float slope, __m128 lowest) noexcept;
    // The reduction in dB of the lowest gain (lanes of levelsToGains's result).
    static float reductionOf (__m128 lowest) noexcept;

    std::array<float, 5> coefficients { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    // s1 and s2 of the detector filter, for channels 0 and 1.
    float state[2][2] {};
    float envelope = 0.0f, attackCoeff = 0.0f, releaseCoeff = 0.0f;
    float reduction = 0.0f;
};
