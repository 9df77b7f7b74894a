/*
 * Shares one processor across every input of a fuzzing run. The processor is built lazily by the
 * first call to processor(). Environment builds its JUCE initialiser first, because members are
 * constructed in declaration order; the constructor body then points HOME at a fresh temporary
 * folder and makes a processor prepared at 48 kHz with 64-sample blocks. The fuzzers compare bytes
 * from stateOf, report problems through fail, and use checkParametersAndAudio to confirm that the
 * processor stayed usable.
 */
#pragma once

#include "processor/QuenfieldAudioProcessor.h"

#include <cstdio>
#include <cstdlib>

// One processor for the whole fuzzing run, with JUCE initialised and a private home folder, so the
// user's own presets are never touched.
namespace fuzzing
{
struct Environment
{
    Environment()
    {
        auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getNonexistentChildFile ("quenfield-fuzz-home", {}, false);
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");

        processor = std::make_unique<QuenfieldAudioProcessor>();
        processor->prepareToPlay (48000.0, 64);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // Declared after the JUCE initialiser, so it is destroyed before JUCE shuts down.
    std::unique_ptr<QuenfieldAudioProcessor> processor;
};

inline QuenfieldAudioProcessor& processor()
{
    // A function-local static: it is built on the first call only, and every later call returns
    // the same processor.
    static Environment environment;
    return *environment.processor;
}

inline juce::MemoryBlock stateOf (QuenfieldAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    // Aborting makes the fuzzer record the input as a crash.
    std::abort();
}

// Every parameter in its range, and the chain still makes finite audio from it.
inline void checkParametersAndAudio (QuenfieldAudioProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const float v = ranged->convertFrom0to1 (ranged->getValue());
        const auto& range = ranged->getNormalisableRange();

        // Written in negated form so that a NaN value, which fails both comparisons, also counts
        // as out of range.
        if (! (v >= range.start && v <= range.end))
            fail ("a parameter left its range");
    }

    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        // A ramp repeating every 8 samples, from -0.5 up to 0.375 (i = 3 gives -0.125). The right
        // channel gets the negated ramp.
        const float s = (float) (i % 8) / 8.0f - 0.5f;
        buffer.setSample (0, i, s);
        buffer.setSample (1, i, -s);
    }

    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                fail ("the chain produced a non-finite sample");
}
} // namespace fuzzing
