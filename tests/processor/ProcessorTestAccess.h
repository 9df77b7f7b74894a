#pragma once

#include "processor/QuenfieldAudioProcessor.h"

// Reaches the processor's signal chain and preset record, for tests that look behind the host's view.
struct QuenfieldProcessorTestAccess
{
    using P = QuenfieldAudioProcessor;

    static VocalChain& chain (P& p)                        { return p.chain; }
    static const VocalChain& chain (const P& p)            { return p.chain; }
    static const CurrentPresetRecord& presetRecord (const P& p)  { return p.presetRecord; }
};
