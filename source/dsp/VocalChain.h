#pragma once

#include "ChainSettings.h"
#include "CompressorPair.h"
#include "DeEsser.h"
#include "GainStage.h"
#include "LevelMeter.h"
#include "ReverbStage.h"
#include "Saturation.h"
#include "StereoWidth.h"
#include "ToneEqualiser.h"

// The whole signal chain, without the plug-in around it: input gain, input metering, tone,
// compression, character (de-esser, then saturation), space (width, then reverb), output gain
// (which carries the compressor's make-up), output metering. Tone, compression, character and space
// can each be bypassed: a bypassed section is skipped entirely and resumes from its old state.
//
// After prepare, process neither allocates, nor locks, nor waits.
class VocalChain
{
public:
    struct Levels
    {
        float inputLeft, inputRight, outputLeft, outputRight;
    };

    // Gain reductions in dB, 0 or more: the largest of the last block in each place; 0 for a
    // bypassed section.
    struct GainReduction
    {
        float compressorLeft, compressorRight, deEsser;
    };

    // Also clears every stage's state; the next process call applies all settings afresh. The
    // stages prepare for two channels whatever the layout: they work on at most two.
    void prepare (double sampleRate, int maximumBlockSize);

    // Clears the signal state of every stage (filters, detectors, envelope, delay line, reverb)
    // and lets the gains jump to their targets; settings and levels are kept.
    void reset() noexcept;

    // Processes the block in place with the settings of this block. Any channel count is safe:
    // the stages each take the channels they work on (see their classes). Flushes denormals to
    // zero while it runs. An empty block changes nothing, the levels included. Any input is safe:
    // NaN, infinities and samples beyond InputGuard::bound count as silence, so the output stays
    // finite and no stage keeps a bad value.
    void process (const juce::dsp::AudioBlock<float>& block, const ChainSettings& settings);

    // The smoothed peak levels after the input gain and after the output gain.
    Levels getLevels() const noexcept;

    // The compressor's (each channel's detector) and the de-esser's reductions of the last block;
    // on a mono block both compressor figures are channel 0's.
    GainReduction getGainReduction() const noexcept  { return reduction; }

    // The rate of the last preparation; 44100 before the first.
    double getSampleRate() const noexcept  { return sampleRate; }

private:
    friend struct VocalChainTestAccess;

    double sampleRate = 44100.0;

    GainStage inputGain, outputGain;
    LevelMeter inputMeter, outputMeter;
    ToneEqualiser tone;
    CompressorPair compressors;
    DeEsser deEsser;
    Saturation saturation;
    StereoWidth width;
    ReverbStage reverb;

    GainReduction reduction {};
};
