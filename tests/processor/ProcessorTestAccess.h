#pragma once

#include "processor/QuenfieldAudioProcessor.h"

// Reaches the processor's DSP internals, for tests that pin a stage on its own.
struct QuenfieldProcessorTestAccess
{
    using P = QuenfieldAudioProcessor;

    static double sampleRate (const P& p)                  { return p.currentSampleRate; }
    static float deEssEnvelope (const P& p)                { return p.deEssEnvelope; }
    static void setDeEssEnvelope (P& p, float v)           { p.deEssEnvelope = v; }
    static int widthDelayLength (const P& p)               { return p.widthDelayLength; }
    static const juce::Reverb::Parameters& reverbParams (const P& p) { return p.reverbParams; }
    static const CurrentPresetRecord& presetRecord (const P& p)      { return p.presetRecord; }

    static void processDeEsser (P& p, juce::AudioBuffer<float>& b)    { p.processDeEsser (b); }
    static void processSaturation (P& p, juce::AudioBuffer<float>& b) { p.processSaturation (b); }
    static void processWidth (P& p, juce::AudioBuffer<float>& b)      { p.processWidth (b); }
    static void updateFilters (P& p)                                  { p.updateFilters(); }
    static void updateCompressors (P& p)                              { p.updateCompressors(); }
    static void updateReverb (P& p)                                   { p.updateReverb(); }

    // The seven filter pairs, in processing order, the de-esser's detector last.
    static std::array<P::FilterPair*, 7> filterPairs (P& p)
    {
        return { &p.hpfFilters, &p.lpfFilters, &p.lowShelfFilters, &p.midPeakFilters,
                 &p.highShelfFilters, &p.airShelfFilters, &p.deEssDetectorFilters };
    }

    static juce::dsp::Compressor<float>& compressor (P& p, int index) { return p.compressors[(size_t) index]; }
};
