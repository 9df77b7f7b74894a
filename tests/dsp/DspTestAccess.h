#pragma once

#include "dsp/VocalChain.h"

// Reaches inside the chain and its stages, for tests that pin down how a stage is built.
struct VocalChainTestAccess
{
    static const ToneEqualiser& tone (const VocalChain& c)  { return c.tone; }
    static const DeEsser& deEsser (const VocalChain& c)     { return c.deEsser; }
};
