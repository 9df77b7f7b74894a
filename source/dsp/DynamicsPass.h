#pragma once

#include "LinkedDeEsser.h"
#include "VectorCompressorPair.h"

// The compressor pair and the de-esser over a stereo block in one pass, with exactly the results
// (samples, states, readings) of running the one and then the other.
//
// Both are recursions whose every sample waits for the one before it, which leaves most of the
// processor idle. Here their steps share one loop: the de-esser runs 16 samples behind the
// compressor's detectors, on samples whose compressor gain (worked out 16 at a time) is already
// applied, so the two chains overlap.
class DynamicsPass
{
public:
    // left and right hold numSamples samples each; amount is the de-esser's (0 to 100 percent).
    static void process (VectorCompressorPair& compressors, LinkedDeEsser& deEsser, float* left, float* right,
                         int numSamples, float amount) noexcept;
};
