// What the audio thread must never do, and host input it must survive.
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "processor/ParameterIDs.h"
#include "../processor/ProcessorTestHelpers.h"

using namespace testhelpers;

TEST (RealtimeSafety, ProcessBlockAllocatesNothingWhileEveryParameterIsAutomated)
{
    for (int channels : { 1, 2 })
    {
        QuenfieldAudioProcessor p;
        p.prepareToPlay (48000.0, 256);
        juce::Random random (1234 + channels);
        juce::MidiBuffer midi;
        long allocations = 0;

        for (int block = 0; block < 400; ++block)
        {
            // Every parameter moves between blocks, switches included, across its whole range.
            for (auto* param : p.getParameters())
                param->setValueNotifyingHost (block % 50 == 49 ? 0.0f : random.nextFloat());

            auto buffer = makeSine (channels, 256, 48000.0, 180.0 + block, 0.7f, block * 256);
            {
                AllocationCounter counter;
                p.processBlock (buffer, midi);
                allocations += counter.count();
            }
            ASSERT_TRUE (allFinite (buffer)) << "block " << block;
        }

        EXPECT_EQ (allocations, 0) << channels << " channel(s)";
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
            AllocationCounter counter;
            p.processBlock (buffer, midi);
            EXPECT_EQ (counter.count(), 0) << c.channels << " x " << c.samples;
        }
        EXPECT_TRUE (allFinite (buffer)) << c.channels << " x " << c.samples;
    }
}
