#include <gtest/gtest.h>

#include "ProcessorTestAccess.h"
#include "ProcessorTestHelpers.h"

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
    EXPECT_DOUBLE_EQ (QuenfieldProcessorTestAccess::chain (p).getSampleRate(), 44100.0);

    // One program with an empty name; selecting or renaming it changes nothing.
    EXPECT_EQ (p.getNumPrograms(), 1);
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

TEST (ProcessorShell, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    QuenfieldAudioProcessor p;
    const auto mono = AudioChannelSet::mono(), stereo = AudioChannelSet::stereo();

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

TEST (ProcessorShell, EditorOpensAndCloses)
{
    QuenfieldAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    p.editorBeingDeleted (editor.get());
}

TEST (ProcessorShell, AnyParameterChangeMarksThePresetModified)
{
    QuenfieldAudioProcessor p;
    EXPECT_FALSE (p.isCurrentPresetModified());
    testhelpers::setParam (p, "inputGain", 3.0f);
    EXPECT_TRUE (p.isCurrentPresetModified());
}
