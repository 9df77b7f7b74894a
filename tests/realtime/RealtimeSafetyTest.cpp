// What the audio thread must never do, and host input it must survive.
#include <gtest/gtest.h>

#include "AudioThreadProbe.h"
#include "../processor/ProcessorTestHelpers.h"

using namespace testhelpers;

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocksWhileEveryParameterIsAutomated)
{
    for (int channels : { 1, 2 })
    {
        QuenfieldAudioProcessor p;
        p.prepareToPlay (48000.0, 256);
        juce::Random random (1234 + channels);
        juce::MidiBuffer midi;
        long allocations = 0, locks = 0;

        for (int block = 0; block < 400; ++block)
        {
            // Every parameter moves between blocks, switches included, across its whole range.
            for (auto* param : p.getParameters())
                param->setValueNotifyingHost (block % 50 == 49 ? 0.0f : random.nextFloat());

            auto buffer = makeSine (channels, 256, 48000.0, 180.0 + block, 0.7f, block * 256);
            {
                AudioThreadProbe probe;
                p.processBlock (buffer, midi);
                allocations += probe.allocations();
                locks += probe.locks();
            }
            ASSERT_TRUE (allFinite (buffer)) << "block " << block;
        }

        EXPECT_EQ (allocations, 0) << channels << " channel(s)";
        EXPECT_EQ (locks, 0) << channels << " channel(s)";
    }
}

TEST (RealtimeSafety, OddBuffersFromTheHostAreSurvived)
{
    QuenfieldAudioProcessor p;
    setParams (p, { { "width", 180.0f }, { "reverbMix", 40.0f }, { "satDrive", 6.0f }, { "satMix", 50.0f } });
    p.prepareToPlay (44100.0, 256);
    juce::MidiBuffer midi;

    const struct { int channels, samples; } cases[] = {
        { 2, 0 },      // empty block
        { 0, 256 },    // no channels at all
        { 2, 4096 },   // longer than announced
        { 2, 100000 }, // far longer than announced
        { 1, 256 },    // fewer channels than prepared
        { 3, 256 },    // more channels than prepared
        { 6, 512 },
    };

    for (const auto& c : cases)
    {
        auto buffer = makeSine (c.channels, c.samples, 44100.0, 1000.0, 0.9f);
        {
            AudioThreadProbe probe;
            p.processBlock (buffer, midi);
            EXPECT_EQ (probe.allocations(), 0) << c.channels << " x " << c.samples;
            EXPECT_EQ (probe.locks(), 0) << c.channels << " x " << c.samples;
        }
        EXPECT_TRUE (allFinite (buffer)) << c.channels << " x " << c.samples;
    }
}

namespace
{
// The allocation escapes through here, so the optimiser cannot pair the new with its delete and
// drop both, as it may for a pointer nothing else sees.
int* volatile escapedAllocation = nullptr;
} // namespace

TEST (RealtimeSafety, TheProbeSeesAllocationsAndLocks)
{
    // Without this, a probe that silently counted nothing would make the tests above pass.
    juce::CriticalSection lock;
    AudioThreadProbe probe;
    { const juce::ScopedLock sl (lock); }
    escapedAllocation = new int (3);
    delete escapedAllocation;
    EXPECT_EQ (probe.locks(), 1);
    EXPECT_EQ (probe.allocations(), 1);
}
