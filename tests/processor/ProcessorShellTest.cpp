/*
 * Checks the fixed answers the processor gives a host: name, tail, MIDI flags, latency, program
 * list, buses and accepted layouts, plus what the host bypass does to bad samples. Programs differ
 * by wrapper: only a processor created as LV2 lists the factory presets, and selecting one must
 * leave the same state as the preset menu. The last tests open and close the editor and confirm
 * that a parameter change marks the current preset modified.
 */
#include <gtest/gtest.h>

#include "ProcessorTestAccess.h"
#include "ProcessorTestHelpers.h"

#include <limits>

using juce::AudioChannelSet;

TEST (ProcessorShell, ConstantAnswersToTheHost)
{
    QuenfieldAudioProcessor p;

    EXPECT_EQ (p.getName(), "Quenfield");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 1.5);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    // The chain reports 44.1 kHz before prepareToPlay has been called.
    EXPECT_DOUBLE_EQ (QuenfieldProcessorTestAccess::chain (p).getSampleRate(), 44100.0);

    // One program with an empty name; selecting or renaming it changes nothing.
    EXPECT_EQ (p.getNumPrograms(), 1);
    // Index 3 does not exist, since there is only one program; the call is ignored and the current
    // program stays 0.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");

    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), AudioChannelSet::stereo());
}

// The host's bypass passes the audio untouched, but no NaN, infinity or absurd level.
TEST (ProcessorShell, HostBypassPassesAudioButNoBadSample)
{
    QuenfieldAudioProcessor p;
    p.prepareToPlay (48000.0, 64);

    auto clean = testhelpers::makeSine (2, 64, 48000.0, 440.0, 0.5f);
    auto buffer = clean;
    juce::MidiBuffer midi;
    p.processBlockBypassed (buffer, midi);
    EXPECT_TRUE (testhelpers::identical (buffer, clean));

    // The NaN, the infinity and 3e38 must all be zeroed by the bypass, while a neighbouring
    // ordinary sample keeps its value.
    buffer.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 7, std::numeric_limits<float>::infinity());
    buffer.setSample (0, 9, 3.0e38f);
    p.processBlockBypassed (buffer, midi);
    EXPECT_TRUE (testhelpers::allFinite (buffer));
    EXPECT_EQ (buffer.getSample (0, 3), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 7), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 9), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 8), clean.getSample (1, 8));
}

TEST (ProcessorShell, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    QuenfieldAudioProcessor p;
    const auto mono = AudioChannelSet::mono(), stereo = AudioChannelSet::stereo();

    // Only matching mono or stereo on both sides is accepted; mixed counts, surround, quad and a
    // disabled input are refused.
    const struct { AudioChannelSet in, out; bool accepted; } cases[] = {
        { mono, mono, true },
        { stereo, stereo, true },
        { mono, stereo, false },
        { stereo, mono, false },
        { AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), false },
        { AudioChannelSet::quadraphonic(), stereo, false },
        { AudioChannelSet::disabled(), stereo, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

namespace
{
// Sets the wrapper type before constructing, then resets it to Undefined so that processors
// created later in the test are not affected.
std::unique_ptr<QuenfieldAudioProcessor> makeProcessorAs (juce::AudioProcessor::WrapperType type)
{
    // What the framework's wrappers do when they create the processor.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<QuenfieldAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

// Serialises the full state to XML text, so that two processors, or one processor before and after
// a call, compare as strings.
juce::String stateText (QuenfieldAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize())->toString();
}
} // namespace

TEST (ProcessorShell, OnlyLv2SeesTheFactoryPresetsAsPrograms)
{
    using W = juce::AudioProcessor;

    for (const auto type : { W::wrapperType_Undefined, W::wrapperType_VST3, W::wrapperType_Standalone })
    {
        SCOPED_TRACE (type);
        auto p = makeProcessorAs (type);
        // The state before a program is selected, to show that setCurrentProgram (3) changes
        // nothing outside LV2.
        const auto before = stateText (*p);

        EXPECT_EQ (p->getNumPrograms(), 1);
        EXPECT_EQ (p->getProgramName (0), "");
        p->setCurrentProgram (3);
        EXPECT_EQ (stateText (*p), before);
    }

    auto lv2 = makeProcessorAs (W::wrapperType_LV2);
    const auto names = PresetSession::getFactoryPresetNames();
    ASSERT_EQ (lv2->getNumPrograms(), names.size());

    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE (names[i]);
        EXPECT_EQ (lv2->getProgramName (i), names[i]);

        // A program applies its preset exactly as the preset menu does.
        testhelpers::setParam (*lv2, "inputGain", -3.0f);
        lv2->setCurrentProgram (i);

        QuenfieldAudioProcessor fromMenu;
        testhelpers::setParam (fromMenu, "inputGain", -3.0f);
        fromMenu.presets.loadFactoryPreset (names[i]);
        // Equal text means the same parameter values and the same current-preset record.
        EXPECT_EQ (stateText (*lv2), stateText (fromMenu));
    }

    // Indices outside the list, as a broken LV2 preset could carry, change nothing.
    const auto before = stateText (*lv2);
    // -1, one past the end and a huge index are all ignored.
    for (const auto index : { -1, names.size(), 1 << 30 })
        lv2->setCurrentProgram (index);
    EXPECT_EQ (lv2->getProgramName (-1), "");
    EXPECT_EQ (stateText (*lv2), before);
}

TEST (ProcessorShell, EditorOpensAndCloses)
{
    QuenfieldAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    // The processor is told before the editor is destroyed by unique_ptr at the end of the scope.
    p.editorBeingDeleted (editor.get());
}

TEST (ProcessorShell, AnyParameterChangeMarksThePresetModified)
{
    QuenfieldAudioProcessor p;
    EXPECT_FALSE (p.presets.isCurrentPresetModified());
    testhelpers::setParam (p, "inputGain", 3.0f);
    EXPECT_TRUE (p.presets.isCurrentPresetModified());
}
