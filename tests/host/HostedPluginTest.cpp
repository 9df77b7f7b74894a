// Loads the built Quenfield.vst3 the way a host does and checks what a host sees and hears.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/QuenfieldAudioProcessor.h"
#include "../editor/QuenfieldGUITestAccess.h"
#include "../processor/ProcessorTestHelpers.h"
#include "XDoTool.h"

#ifndef QUENFIELD_VST3_PATH
 #error "QUENFIELD_VST3_PATH must name the built bundle"
#endif

using namespace testhelpers;

namespace
{
struct HostedPlugin : testing::Test
{
    // Not asserted here: a failed assertion in SetUpTestSuite makes GoogleTest report every test of
    // the suite as skipped, which CTest counts as no failure. Each test checks it in SetUp instead.
    static void SetUpTestSuite()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, QUENFIELD_VST3_PATH);
        numFound = found.size();

        if (numFound == 1)
            description = *found[0];
    }

    void SetUp() override
    {
        ASSERT_EQ (numFound, 1) << "plug-ins found in " << QUENFIELD_VST3_PATH;
        juce::VST3PluginFormat format;
        juce::String error;
        instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    static juce::PluginDescription description;
    static int numFound;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

juce::PluginDescription HostedPlugin::description;
int HostedPlugin::numFound = 0;

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST_F (HostedPlugin, IdentityAsTheHostReadsIt)
{
    EXPECT_EQ (description.name, "Quenfield");
    EXPECT_EQ (description.descriptiveName, "Quenfield");
    EXPECT_EQ (description.manufacturerName, "Marrowgate");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);

    EXPECT_EQ (instance->getName(), "Quenfield");
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 1.5);
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
    // A single program is not published as a VST3 program list.
    EXPECT_EQ (instance->getNumPrograms(), 0);
}

TEST_F (HostedPlugin, TwentyFiveParametersWithTheirDefaultsPlusTheWrappersBypass)
{
    QuenfieldAudioProcessor reference;
    const auto& expected = reference.getParameters();
    const auto& hosted = instance->getParameters();

    ASSERT_EQ (expected.size(), 25);
    ASSERT_EQ (hosted.size(), 26);

    for (int i = 0; i < 25; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (hosted[i]->getName (100), expected[i]->getName (100));
        EXPECT_NEAR (hosted[i]->getDefaultValue(), expected[i]->getDefaultValue(), 1e-6f);
        EXPECT_NEAR (hosted[i]->getValue(), expected[i]->getDefaultValue(), 1e-6f);
        EXPECT_TRUE (hosted[i]->isAutomatable());
    }

    EXPECT_EQ (instance->getBypassParameter(), hosted[25]);
}

TEST_F (HostedPlugin, AcceptsMatchingMonoOrStereoAndRefusesTheRest)
{
    using S = juce::AudioChannelSet;
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (S::stereo(), S::stereo())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (S::mono(), S::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (S::mono(), S::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (S::stereo(), S::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (S::create5point1(), S::create5point1())));
}

TEST_F (HostedPlugin, ProcessesAudioExactlyAsTheChainDoes)
{
    // The same code in-process is the reference for what the chain makes of a voice-like signal.
    QuenfieldAudioProcessor reference;
    const std::pair<const char*, float> settings[] = {
        { "compThresh", -30.0f }, { "compMakeup", 6.0f }, { "satDrive", 6.0f }, { "satMix", 40.0f },
        { "width", 160.0f }, { "reverbMix", 30.0f },
    };

    for (const auto& [id, value] : settings)
    {
        setParam (reference, id, value);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (reference.apvts.getParameter (id));
        instance->getParameters()[reference.getParameters().indexOf (ranged)]->setValueNotifyingHost (ranged->getValue());
    }

    instance->setPlayConfigDetails (2, 2, 48000.0, 512);
    instance->prepareToPlay (48000.0, 512);
    reference.prepareToPlay (48000.0, 512);

    juce::MidiBuffer midi;
    double outputEnergy = 0.0;

    for (int block = 0; block < 40; ++block)
    {
        auto hosted = makeSine (2, 512, 48000.0, 220.0, 0.5f, block * 512);
        hosted.applyGain (1, 0, 512, 0.5f);
        auto direct = hosted;

        instance->processBlock (hosted, midi);
        reference.processBlock (direct, midi);

        ASSERT_TRUE (allFinite (hosted));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (hosted.getSample (ch, i), direct.getSample (ch, i), 1e-5f) << block << ":" << ch << ":" << i;

        outputEnergy += hosted.getRMSLevel (0, 0, 512);
    }

    EXPECT_GT (outputEnergy, 1.0);
    instance->releaseResources();
}

namespace
{
// A JUCE host keeps a VST3's state as XML holding the component's bytes in base64: the plug-in's
// own block is inside.
juce::MemoryBlock hostStateHolding (const juce::MemoryBlock& pluginBlock)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (pluginBlock.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (state, out);
    return out;
}

std::unique_ptr<juce::XmlElement> pluginXmlIn (const juce::MemoryBlock& hostState)
{
    const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    if (! component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText()))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

TEST_F (HostedPlugin, StateSurvivesTheHostAndARoundTripThroughANewInstance)
{
    // Moving controls from the host marks the record modified.
    instance->getParameters()[21]->setValueNotifyingHost (0.25f);
    testhelpers::expectRecord (pluginXmlIn (stateOf (*instance)).get(), "Presets", "0", "1");

    // A project saved with the factory preset "Warm", then tweaked.
    QuenfieldAudioProcessor reference;
    reference.presets.loadFactoryPreset ("Warm");
    setParam (reference, "inputGain", -7.25f);
    instance->setStateInformation (hostStateHolding (stateOf (reference)).getData(),
                                   (int) hostStateHolding (stateOf (reference)).getSize());

    for (int i = 0; i < 25; ++i)
        EXPECT_NEAR (instance->getParameters()[i]->getValue(), reference.getParameters()[i]->getValue(), 1e-6f) << i;

    const auto saved = stateOf (*instance);
    testhelpers::expectRecord (pluginXmlIn (saved).get(), "Warm", "0", "1");

    juce::VST3PluginFormat format;
    juce::String error;
    auto second = format.createInstanceFromDescription (description, 48000.0, 512, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    for (int i = 0; i < 25; ++i)
        EXPECT_EQ (second->getParameters()[i]->getValue(), instance->getParameters()[i]->getValue()) << i;

    const auto again = pluginXmlIn (stateOf (*second));
    testhelpers::expectRecord (again.get(), "Warm", "0", "1");
    EXPECT_TRUE (again->isEquivalentTo (pluginXmlIn (saved).get(), false));
}

TEST_F (HostedPlugin, EditorOpensInAWindowAndCloses)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    EXPECT_TRUE (editor->isOnDesktop());
    EXPECT_GE (editor->getWidth(), 400);
    EXPECT_EQ (editor->getWidth(), editor->getHeight() * 2);

    instance->editorBeingDeleted (editor.get());
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

namespace
{
// What the host hears of one of the hosted plug-in's parameters: gestures and values, in order.
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    explicit HostRecorder (juce::AudioProcessorParameter& p) : parameter (p)  { parameter.addListener (this); }
    ~HostRecorder() override                                                   { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override            { events.add ("value"); }
    void parameterGestureChanged (int, bool starting) override  { events.add (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    juce::StringArray events;
};

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}
} // namespace

namespace
{
// The hosted editor in a window, for real clicks and keys, closed again at the end of the test.
// Where it shows a control of its panel is found by laying out a panel of the same size.
struct OnScreenEditor
{
    explicit OnScreenEditor (juce::AudioPluginInstance& p) : instance (p)
    {
        editor.reset (instance.createEditorIfNeeded());

        if (editor == nullptr)
            return;

        editor->setTopLeftPosition (30, 30);
        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

        barHeight = (int) (0.095f * (float) editor->getHeight());
        panel.setSize (editor->getWidth(), (int) ((1.0f - 0.095f) * (float) editor->getHeight()));
    }

    ~OnScreenEditor()
    {
        if (editor != nullptr)
            instance.editorBeingDeleted (editor.get());

        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    // The centre on screen of a control of the panel, which sits below the menu bar.
    juce::Point<int> screenCentreOf (const juce::Component& panelControl) const
    {
        return panelControl.getBounds().translated (0, barHeight).getCentre() + editor->getScreenPosition();
    }

    juce::AudioPluginInstance& instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    int barHeight = 0;
    QuenfieldAudioProcessor reference;
    QuenfieldGUI panel { reference };
};
} // namespace

// A value typed into a read-out of the hosted editor, with real clicks and keys: the host hears a
// gesture begin, the value and the gesture end, so that it records it in touch or latch mode. Its
// undo with Ctrl+Z reaches the host the same way, as an ordinary change.
TEST_F (HostedPlugin, ATypedValueAndItsUndoEachReachTheHostAsOneGesture)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";

    ASSERT_TRUE (xdotool ({ "version" })) << "xdotool is missing (scripts/install-deps.sh installs it)";

    OnScreenEditor screen (*instance);
    ASSERT_NE (screen.editor, nullptr);
    const auto readOut = screen.screenCentreOf (QuenfieldGUITestAccess::valueLabel (screen.panel, "outputGain"));

    auto& outputGain = *instance->getParameters()[Parameters::outputGain];
    HostRecorder host (outputGain);

    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (readOut.x), juce::String (readOut.y), "click", "1" }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    ASSERT_TRUE (xdotool ({ "key", "ctrl+a", "type", "12.5" }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    ASSERT_TRUE (xdotool ({ "key", "Return" }));

    EXPECT_TRUE (pumpUntil ([&] { return host.events.contains ("end"); })) << host.events.joinIntoString (", ");
    EXPECT_EQ (host.events.joinIntoString (", "), "begin, value, end");
    EXPECT_NEAR (outputGain.getValue(), (12.5f + 48.0f) / 96.0f, 1e-4f);

    // A click on the bar between the names and the preset button gives the plug-in's window the
    // keyboard back, as a user would before pressing its keys.
    host.events.clear();
    const auto empty = screen.editor->getScreenPosition() + juce::Point<int> (screen.editor->getWidth() / 4, screen.barHeight / 2);
    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (empty.x), juce::String (empty.y), "click", "1" }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    ASSERT_TRUE (xdotool ({ "key", "ctrl+z" }));
    EXPECT_TRUE (pumpUntil ([&] { return host.events.contains ("end"); })) << host.events.joinIntoString (", ");
    EXPECT_EQ (host.events.joinIntoString (", "), "begin, value, end");
    EXPECT_NEAR (outputGain.getValue(), 0.5f, 1e-4f);
}

TEST_F (HostedPlugin, ABypassSwitchClickReachesTheHostAsOneGesture)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";

    ASSERT_TRUE (xdotool ({ "version" })) << "xdotool is missing (scripts/install-deps.sh installs it)";

    OnScreenEditor screen (*instance);
    ASSERT_NE (screen.editor, nullptr);
    const auto centre = screen.screenCentreOf (QuenfieldGUITestAccess::bypassSwitch (screen.panel, "compBypass"));

    auto& compBypass = *instance->getParameters()[Parameters::compBypass];
    HostRecorder host (compBypass);

    for (const float expected : { 1.0f, 0.0f })
    {
        host.events.clear();
        ASSERT_TRUE (xdotool ({ "mousemove", juce::String (centre.x), juce::String (centre.y), "click", "1" }));

        EXPECT_TRUE (pumpUntil ([&] { return host.events.contains ("end"); })) << host.events.joinIntoString (", ");
        EXPECT_EQ (host.events.joinIntoString (", "), "begin, value, end");
        EXPECT_FLOAT_EQ (compBypass.getValue(), expected);
    }
}
