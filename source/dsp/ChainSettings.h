#pragma once

// One block's settings of the chain: every parameter's value, each in its own unit, read once at
// the start of the block. The processor fills it from the parameter table (Parameters.h), which
// also knows every value's range and default.
struct ChainSettings
{
    float inputGain = 0.0f;        // dB
    float outputGain = 0.0f;       // dB

    bool toneBypass = false;
    float hpfFreq = 0.0f;          // Hz
    float lpfFreq = 0.0f;          // Hz
    float lowGain = 0.0f;          // dB
    float midGain = 0.0f;          // dB
    float highGain = 0.0f;         // dB
    float airGain = 0.0f;          // dB

    bool compBypass = false;
    float compThresh = 0.0f;       // dB
    float compRatio = 0.0f;        // n:1
    float compAttack = 0.0f;       // ms
    float compRelease = 0.0f;      // ms
    float compMakeup = 0.0f;       // dB, applied by the output gain

    bool characterBypass = false;
    float deEssFreq = 0.0f;        // Hz
    float deEssAmount = 0.0f;      // percent
    float satDrive = 0.0f;         // dB
    float satMix = 0.0f;           // percent

    bool spaceBypass = false;
    float width = 0.0f;            // percent
    float reverbSize = 0.0f;       // percent
    float reverbDamping = 0.0f;    // percent
    float reverbMix = 0.0f;        // percent
};
