#pragma once

// Blends a tanh waveshaper into the signal: x + mix * (tanh (drive * x) - x), four samples at a
// time, with a tanh within a few units in the last place of the C library's.
struct TanhSaturator
{
    static void process (float* samples, int numSamples, float drive, float mix) noexcept;
};
