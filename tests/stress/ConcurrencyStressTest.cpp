// The audio thread keeps processing while presets load and save, the host saves and restores the
// state and automates parameters, all at once. Built with ThreadSanitizer in its own build, this
// shows that no data race is left between those threads.
#include <gtest/gtest.h>

#include "../presets/PresetTestSupport.h"
#include "../processor/ProcessorTestHelpers.h"

#include <atomic>
#include <thread>

using namespace testhelpers;

TEST (ConcurrencyStress, AudioRunsThroughPresetsStateAndAutomationFromOtherThreads)
{
    QuenfieldAudioProcessor p;
    presettest::emptyFolder (p.presetManager.getPresetsFolder());
    p.prepareToPlay (48000.0, 256);

    p.loadFactoryPreset ("Rock");
    ASSERT_TRUE (p.saveUserPreset ("Stress A"));
    p.loadFactoryPreset ("Wide");
    ASSERT_TRUE (p.saveUserPreset ("Stress B"));
    juce::MemoryBlock savedState;
    p.getStateInformation (savedState);

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&]
    {
        juce::MidiBuffer midi;
        auto input = makeSine (2, 256, 48000.0, 220.0, 0.8f);
        juce::AudioBuffer<float> buffer (2, 256);

        while (! stop.load())
        {
            buffer.makeCopyOf (input, true);
            p.processBlock (buffer, midi);
            if (! allFinite (buffer))
                finite = false;
            ++blocks;
        }
    });

    std::thread automation ([&]
    {
        juce::Random random (7);
        auto& params = p.getParameters();

        for (int i = 0; i < 4000; ++i)
            params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());
    });

    std::thread host ([&]
    {
        for (int i = 0; i < 150; ++i)
        {
            juce::MemoryBlock block;
            p.getStateInformation (block);
            const auto& chosen = i % 2 == 0 ? savedState : block;
            p.setStateInformation (chosen.getData(), (int) chosen.getSize());
            p.getCurrentPresetDisplayName();
        }
    });

    // This thread plays the message thread: the editor's preset operations.
    const auto factoryNames = QuenfieldAudioProcessor::getFactoryPresetNames();

    for (int i = 0; i < 150; ++i)
    {
        p.loadFactoryPreset (factoryNames[i % factoryNames.size()]);
        EXPECT_TRUE (p.loadUserPreset (i % 2 == 0 ? "Stress A" : "Stress B"));

        if (i % 10 == 0)
            EXPECT_TRUE (p.saveUserPreset ("Stress C"));
    }

    automation.join();
    host.join();

    // Let the audio thread run on past the last change, then stop it.
    const auto reached = blocks.load();
    while (blocks.load() < reached + 20)
        std::this_thread::yield();

    stop = true;
    audio.join();

    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 20);
}
