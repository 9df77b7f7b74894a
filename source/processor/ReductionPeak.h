#pragma once

#include <atomic>

// A gain reduction in dB (0 or more) handed from the audio thread to the panel: the largest of
// every block since the panel last took it, so that a short peak is not lost between two of the
// panel's timer ticks, whatever the host's block size. Lock-free and allocation-free on both sides.
class ReductionPeak
{
public:
    // Audio thread, once per block. The loop only repeats when take() came in between.
    void raise (float decibels) noexcept
    {
        auto current = value.load();

        while (decibels > current && ! value.compare_exchange_weak (current, decibels))
        {
        }
    }

    // The largest since the last take; starts afresh from 0.
    float take() noexcept       { return value.exchange (0.0f); }

    // The same, leaving it in place.
    float peek() const noexcept { return value.load(); }

private:
    std::atomic<float> value { 0.0f };
};
