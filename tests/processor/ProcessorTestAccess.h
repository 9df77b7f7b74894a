#pragma once

#include "processor/QuenfieldAudioProcessor.h"

// Reaches the processor's signal chain, for tests that look behind the host's view.
struct QuenfieldProcessorTestAccess
{
    using P = QuenfieldAudioProcessor;

    static VocalChain& chain (P& p)                        { return p.chain; }
    static const VocalChain& chain (const P& p)            { return p.chain; }
};
