#include "TruePeakMeter.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define QUENFIELD_TRUE_PEAK_SSE2 1
#endif

namespace
{
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;

    for (int k = 1; term > 1.0e-12 * sum; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }

    return sum;
}
} // namespace

const TruePeakMeter::Taps& TruePeakMeter::getTaps()
{
    // Kaiser-windowed sinc (beta 8) at four times the rate, 4 * 12 + 1 taps centred on a sample,
    // split into its four phases: the point a quarter `phase` after input sample n - 6 is the sum
    // over k of h[phase + 4k] x[n - k]. Each phase is scaled to a gain of exactly one at 0 Hz.
    static const Taps taps = []
    {
        constexpr int factor = 4;
        constexpr int length = (tapsPerPhase - 1) * factor + 1;
        constexpr int middle = length / 2;
        constexpr double beta = 8.0;
        constexpr double pi = 3.141592653589793238;
        Taps t {};

        for (int phase = 0; phase < factor; ++phase)
        {
            double sum = 0.0;

            for (int k = 0; k < tapsPerPhase; ++k)
            {
                const int j = phase + factor * k;

                if (j >= length)
                    continue;

                const double offset = (double) (j - middle) / factor;
                const double sinc = j == middle ? 1.0 : std::sin (pi * offset) / (pi * offset);
                const double r = (double) (j - middle) / (double) middle;
                const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
                t[(size_t) k][(size_t) phase] = (float) (sinc * window);
                sum += sinc * window;
            }

            for (int k = 0; k < tapsPerPhase; ++k)
                t[(size_t) k][(size_t) phase] = (float) (t[(size_t) k][(size_t) phase] / sum);
        }

        return t;
    }();

    return taps;
}

TruePeakMeter::TruePeakMeter()
    : line ((size_t) tapsPerPhase - 1, 0.0f)
{
}

void TruePeakMeter::add (const float* samples, int numSamples) noexcept
{
    constexpr int history = tapsPerPhase - 1;
    line.resize ((size_t) (history + numSamples));
    std::copy (samples, samples + numSamples, line.begin() + history);

    const auto& taps = getTaps();

   #if QUENFIELD_TRUE_PEAK_SSE2
    // The four phases side by side in one register, each tap's four coefficients times one sample.
    __m128 coefficients[tapsPerPhase];

    for (int k = 0; k < tapsPerPhase; ++k)
        coefficients[k] = _mm_loadu_ps (taps[(size_t) k].data());

    const __m128 signMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 peaks = _mm_setzero_ps();
    __m128 samplePeaks = _mm_setzero_ps();

    for (int i = 0; i < numSamples; ++i)
    {
        const float* newest = line.data() + history + i;   // input n; newest[-k] is n - k
        __m128 sum = _mm_mul_ps (coefficients[0], _mm_set1_ps (newest[0]));

        for (int k = 1; k < tapsPerPhase; ++k)
            sum = _mm_add_ps (sum, _mm_mul_ps (coefficients[k], _mm_set1_ps (newest[-k])));

        peaks = _mm_max_ps (peaks, _mm_and_ps (sum, signMask));
        samplePeaks = _mm_max_ps (samplePeaks, _mm_and_ps (_mm_set1_ps (newest[0]), signMask));
    }

    alignas (16) float lanes[4], sampleLanes[4];
    _mm_store_ps (lanes, peaks);
    _mm_store_ps (sampleLanes, samplePeaks);
    peak = std::max ({ peak, lanes[0], lanes[1], lanes[2], lanes[3] });
    samplePeak = std::max (samplePeak, sampleLanes[0]);
   #else
    for (int i = 0; i < numSamples; ++i)
    {
        const float* newest = line.data() + history + i;
        float sums[4] = {};

        for (int k = 0; k < tapsPerPhase; ++k)
            for (int phase = 0; phase < 4; ++phase)
                sums[phase] += taps[(size_t) k][(size_t) phase] * newest[-k];

        for (const float s : sums)
            peak = std::max (peak, std::abs (s));

        samplePeak = std::max (samplePeak, std::abs (newest[0]));
    }
   #endif

    // Keep the newest samples as the next block's history.
    std::copy (line.end() - history, line.end(), line.begin());
    line.resize ((size_t) history);
}

float TruePeakMeter::getPeak() const noexcept
{
    // The points between the last few samples would need samples after the end; silence there
    // would ring where the audio stops, so (as the standard's filter does) they are left out, and
    // the last samples count as they are.
    // Samples near the float limit overflow the filter's sums: their own level is then the one
    // figure there is.
    return std::isfinite (peak) ? std::max (peak, samplePeak) : samplePeak;
}
