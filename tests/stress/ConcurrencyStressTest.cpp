// The audio thread keeps processing while presets load and save, the host saves and restores the
// state and automates parameters, all at once. Built with ThreadSanitizer in its own build, this
// shows that no data race is left between those threads; and all along, whenever the current-preset
// record says a preset is current and unmodified, the parameters hold that preset's values.
#include <gtest/gtest.h>

#include "../presets/PresetTestSupport.h"
#include "../processor/ProcessorTestAccess.h"
#include "../processor/ProcessorTestHelpers.h"
#include "presets/FactoryPresets.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

using namespace testhelpers;

namespace
{
using Values = std::map<juce::String, float>;   // the 23 values a preset writes, by parameter ID

// The values a parameter tree gives the 23 parameters, as the parameters hold them.
Values presetValuesOf (const QuenfieldAudioProcessor& p, const juce::ValueTree& tree)
{
    Values values;

    for (auto* id : FactoryPresets::parameterIDs)
    {
        const auto* param = p.apvts.getParameter (id);
        values[id] = param->convertFrom0to1 (param->convertTo0to1 ((float) tree.getChildWithProperty ("id", id).getProperty ("value")));
    }

    return values;
}

Values factoryValues (const QuenfieldAudioProcessor& p, const FactoryPresets::Preset& preset)
{
    Values values;

    for (size_t i = 0; i < preset.values.size(); ++i)
    {
        const auto* param = p.apvts.getParameter (FactoryPresets::parameterIDs[i]);
        values[FactoryPresets::parameterIDs[i]] = param->convertFrom0to1 (param->convertTo0to1 (preset.values[i]));
    }

    return values;
}

// Empty when they match; otherwise the first difference.
juce::String compare (const QuenfieldAudioProcessor& p, const Values& expected, const std::function<float (const char*)>& actual)
{
    for (const auto& [id, value] : expected)
    {
        const auto step = p.apvts.getParameter (id)->getNormalisableRange().interval;

        if (std::abs (actual (id.toRawUTF8()) - value) >= 0.5f * step)
            return id + " is " + juce::String (actual (id.toRawUTF8())) + ", not " + juce::String (value);
    }

    return {};
}
} // namespace

TEST (ConcurrencyStress, AudioRunsThroughPresetsStateAndAutomationFromOtherThreads)
{
    QuenfieldAudioProcessor p;
    presettest::emptyFolder (p.presets.getStore().getPresetsFolder());
    p.prepareToPlay (48000.0, 256);

    p.presets.loadFactoryPreset ("Rock");
    ASSERT_TRUE (p.presets.saveUserPreset ("Stress A"));
    p.presets.loadFactoryPreset ("Wide");
    ASSERT_TRUE (p.presets.saveUserPreset ("Stress B"));
    juce::MemoryBlock savedState;
    p.getStateInformation (savedState);

    // What each preset's values are: the factory table, and the user presets' files ("Stress C" is
    // saved again and again, so its file is read when it is needed).
    std::map<juce::String, Values> expected;
    for (const auto& preset : FactoryPresets::presets)
        expected[preset.name] = factoryValues (p, preset);
    for (const auto* name : { "Stress A", "Stress B" })
    {
        juce::ValueTree tree;
        ASSERT_TRUE (p.presets.getStore().loadPreset (name, tree));
        expected[juce::String ("user:") + name] = presetValuesOf (p, tree);
    }

    const auto expectedFor = [&] (const juce::String& name, bool isUser) -> std::optional<Values>
    {
        if (isUser && name == "Stress C")
        {
            juce::ValueTree tree;
            if (! p.presets.getStore().loadPreset (name, tree))
                return std::nullopt;
            return presetValuesOf (p, tree);
        }

        const auto found = expected.find (isUser ? "user:" + name : name);
        return found != expected.end() ? std::optional<Values> (found->second) : std::nullopt;
    };

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> finite { true };

    // Odd while the automation thread is between changing a value and the framework telling the
    // processor of it: then, and only then, the processor cannot know yet. Checks skip that moment.
    std::atomic<long> automationStep { 0 };

    std::mutex failuresLock;
    juce::StringArray failures;
    const auto fail = [&] (const juce::String& what)
    {
        const std::scoped_lock sl (failuresLock);
        if (failures.size() < 10)
            failures.add (what);
    };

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

    // In bursts, so that presets stay unmodified for a while in between.
    std::thread automation ([&]
    {
        juce::Random random (7);
        auto& params = p.getParameters();

        for (int i = 0; i < 4000; ++i)
        {
            ++automationStep;
            params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());
            ++automationStep;

            if (i % 40 == 39)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // The host saves and restores; every block it saves must tell the truth as well.
    std::atomic<long> blockChecks { 0 };

    std::thread host ([&]
    {
        for (int i = 0; i < 150; ++i)
        {
            const auto before = automationStep.load();
            juce::MemoryBlock block;
            p.getStateInformation (block);

            if (before % 2 == 0 && automationStep.load() == before)
            {
                const auto xml = p.getXmlFromBinary (block.getData(), (int) block.getSize());
                const auto name = xml->getStringAttribute ("uiCurrentPresetName");
                const bool isUser = xml->getBoolAttribute ("uiCurrentPresetIsUser");

                if (! xml->getBoolAttribute ("uiCurrentPresetModified") && name != "Presets")
                {
                    ++blockChecks;
                    const auto saved = presetValuesOf (p, juce::ValueTree::fromXml (*xml));

                    if (const auto values = expectedFor (name, isUser))
                    {
                        if (const auto difference = compare (p, *values, [&] (const char* id) { return saved.at (id); });
                            difference.isNotEmpty())
                            fail ("a saved block says " + name + " unmodified, but " + difference);
                    }
                }
            }

            const auto& chosen = i % 2 == 0 ? savedState : block;
            p.setStateInformation (chosen.getData(), (int) chosen.getSize());
            p.presets.getCurrentPresetDisplayName();
        }
    });

    // Checks the record against the parameters for as long as the others run. A check counts only
    // when no change was counted and no automation step was under way while it looked.
    std::atomic<long> checks { 0 }, claimsChecked { 0 };
    const auto& record = p.presets.getRecord();

    std::thread checker ([&]
    {
        while (! stop.load())
        {
            // Leaves the other threads most of the machine.
            std::this_thread::sleep_for (std::chrono::microseconds (100));

            const auto step = automationStep.load();
            const auto count = record.now();
            const auto state = record.read();

            std::map<juce::String, float> now;
            for (auto* id : FactoryPresets::parameterIDs)
                now[id] = p.getParameterValue (id);

            if (step % 2 != 0 || automationStep.load() != step || record.now() != count)
                continue;

            ++checks;

            if (state.isModified || state.name == "Presets")
                continue;

            if (const auto values = expectedFor (state.name, state.isUser))
            {
                ++claimsChecked;

                if (const auto difference = compare (p, *values, [&] (const char* id) { return now.at (id); });
                    difference.isNotEmpty())
                    fail ("the record says " + state.name + " unmodified, but " + difference);
            }
            else
            {
                fail ("the record names an unknown preset: " + state.name);
            }
        }
    });

    // This thread plays the message thread: the editor's preset operations.
    const auto started = std::chrono::steady_clock::now();
    const auto factoryNames = PresetSession::getFactoryPresetNames();

    for (int i = 0; i < 150; ++i)
    {
        p.presets.loadFactoryPreset (factoryNames[i % factoryNames.size()]);
        EXPECT_TRUE (p.presets.loadUserPreset (i % 2 == 0 ? "Stress A" : "Stress B"));

        if (i % 10 == 0)
        {
            EXPECT_TRUE (p.presets.saveUserPreset ("Stress C"));
        }
    }

    automation.join();
    host.join();

    // Let the audio thread run on past the last change, then stop it.
    const auto reached = blocks.load();
    while (blocks.load() < reached + 20)
        std::this_thread::yield();

    stop = true;
    audio.join();
    checker.join();

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::cout << "record checks: " << checks.load() << " in " << seconds << " s (" << (long) ((double) checks.load() / seconds)
              << " per second), " << claimsChecked.load() << " of them on an unmodified preset; "
              << blockChecks.load() << " saved blocks on an unmodified preset checked" << std::endl;

    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
    EXPECT_GT (claimsChecked.load(), 0);
    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 20);
}
