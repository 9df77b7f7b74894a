#include "DynamicsPass.h"

#include "WideKernels.h"

#include <algorithm>

namespace
{
// The framework's snap of filter state: anything within 1e-8 of zero becomes 0.
inline __m128 snap (__m128 v) noexcept
{
    return _mm_and_ps (_mm_cmpgt_ps (sse::abs (v), _mm_set1_ps (1.0e-8f)), v);
}
} // namespace

void DynamicsPass::process (VectorCompressorPair& compressors, LinkedDeEsser& deEsser, float* left, float* right,
                            int numSamples, float amount) noexcept
{
    using namespace sse;

    // The compressor's gain law works on chunks (both channels' 16 samples: four AVX2 registers,
    // evaluated side by side); the de-esser follows one chunk behind, on the chunk whose gains were
    // just worked out. Short enough that most of a 64-sample block overlaps.
    constexpr int chunk = 16;
    static_assert (chunk % 8 == 0 && chunk <= VectorCompressorPair::chunkSize, "whole vectors for the gain law");
    constexpr int lag = chunk;
    constexpr int detectorRing = 2 * chunk, levelRing = 4 * chunk;
    static_assert (LinkedDeEsser::chunkSize % chunk == 0, "de-esser chunks end where gain-law chunks do");

    const bool wide = WideKernels::enabled();

    // The compressor's detectors: lane 0 is channel 0's, lane 1 channel 1's.
    const __m128 attack = set1 (compressors.attackCte), release = set1 (compressors.releaseCte);
    __m128 detector = _mm_setr_ps (compressors.detector[0], compressors.detector[1], 0.0f, 0.0f);
    __m128 highest = _mm_setzero_ps();
    alignas (32) float detected[2][detectorRing];

    // The de-esser: its detector filter (both channels), then the envelope in lane 0.
    const auto terms = deEsser.terms();
    __m128 s1 = _mm_setr_ps (deEsser.state[0][0], deEsser.state[1][0], 0.0f, 0.0f);
    __m128 s2 = _mm_setr_ps (deEsser.state[0][1], deEsser.state[1][1], 0.0f, 0.0f);
    __m128 envelope = _mm_set_ss (deEsser.envelope);
    const float slope = amount / 100.0f * LinkedDeEsser::scale;
    __m128 lowest = set1 (1.0f);
    alignas (32) float level[levelRing];

    // The de-esser's gains on `len` samples from `start` (a chunk start).
    const auto deEssGains = [&] (int start, int len)
    {
        float* gains = level + (start & (levelRing - 1));
        std::fill (gains + len, gains + chunk, 0.0f);   // padding: a gain of 1
        lowest = LinkedDeEsser::levelsToGains (gains, chunk, slope, lowest);

        LinkedDeEsser::applyGains (left + start, gains, len);
        LinkedDeEsser::applyGains (right + start, gains, len);
    };

    // One step of the de-esser's detector on sample d, its envelope kept in `level`.
    const auto deEssStep = [&] (int d)
    {
        const __m128 x = _mm_unpacklo_ps (_mm_load_ss (left + d), _mm_load_ss (right + d));
        envelope = LinkedDeEsser::step (terms, x, true, s1, s2, envelope);
        _mm_store_ss (level + (d & (levelRing - 1)), envelope);
    };

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int end = std::min (start + chunk, numSamples);

        // The compressor's detectors on sample o; then the de-esser's step on a sample whose
        // compressor gain is applied.
        for (int o = start; o < end; ++o)
        {
            // The framework's ballistics filter.
            const __m128 x = abs (_mm_unpacklo_ps (_mm_load_ss (left + o), _mm_load_ss (right + o)));
            const __m128 cte = select (_mm_cmpgt_ps (x, detector), attack, release);
            detector = add (x, mul (cte, sub (detector, x)));
            highest = _mm_max_ps (highest, detector);
            const int slot = o & (detectorRing - 1);
            _mm_store_ss (detected[0] + slot, detector);
            _mm_store_ss (detected[1] + slot, _mm_shuffle_ps (detector, detector, _MM_SHUFFLE (1, 1, 1, 1)));

            if (o >= lag)
                deEssStep (o - lag);
        }

        if (end - start < chunk)
            break;   // the last, partial chunk: below

        const int at = start & (detectorRing - 1);
        const float* envelopes[] = { detected[0] + at, detected[1] + at };
        float* samples[] = { left + start, right + start };
        compressors.applyGainLaw (envelopes, samples, 2, chunk, wide);

        if (start >= lag)
        {
            deEssGains (start - lag, chunk);

            // The de-esser snaps its filter state at the end of each of its chunks.
            if (((start - lag + chunk) & (LinkedDeEsser::chunkSize - 1)) == 0)
            {
                s1 = snap (s1);
                s2 = snap (s2);
            }
        }
    }

    // The last, partial chunk's compressor gains, staged with padding whose detector value of 0 lies
    // below every threshold (gain 1).
    const int tail = numSamples & (chunk - 1);

    if (tail != 0)
    {
        const int start = numSamples - tail, at = start & (detectorRing - 1);
        alignas (32) float staged[2][chunk] {};
        std::copy_n (left + start, tail, staged[0]);
        std::copy_n (right + start, tail, staged[1]);

        for (auto& d : detected)
            std::fill (d + at + tail, d + at + chunk, 0.0f);

        const float* envelopes[] = { detected[0] + at, detected[1] + at };
        float* samples[] = { staged[0], staged[1] };
        compressors.applyGainLaw (envelopes, samples, 2, chunk, wide);
        std::copy_n (staged[0], tail, left + start);
        std::copy_n (staged[1], tail, right + start);
    }

    // The de-esser's last steps.
    for (int d = std::max (0, numSamples - lag); d < numSamples; ++d)
    {
        deEssStep (d);

        if ((d & (chunk - 1)) == chunk - 1)
        {
            deEssGains (d - (chunk - 1), chunk);

            if (((d + 1) & (LinkedDeEsser::chunkSize - 1)) == 0)
            {
                s1 = snap (s1);
                s2 = snap (s2);
            }
        }
    }

    if (tail != 0)
        deEssGains (numSamples - tail, tail);

    s1 = snap (s1);
    s2 = snap (s2);

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, detector);
    compressors.detector[0] = lanes[0];
    compressors.detector[1] = lanes[1];
    _mm_store_ps (lanes, highest);
    compressors.reduction[0] = compressors.reductionAt (lanes[0]);
    compressors.reduction[1] = compressors.reductionAt (lanes[1]);

    _mm_store_ps (lanes, s1);
    deEsser.state[0][0] = lanes[0];
    deEsser.state[1][0] = lanes[1];
    _mm_store_ps (lanes, s2);
    deEsser.state[0][1] = lanes[0];
    deEsser.state[1][1] = lanes[1];
    deEsser.envelope = _mm_cvtss_f32 (envelope);
    deEsser.reduction = LinkedDeEsser::reductionOf (lowest);
}
