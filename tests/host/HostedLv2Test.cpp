// Loads the built Quenfield.lv2 the way an LV2 host does (JUCE's LV2 hosting reads it through lilv)
// and checks what such a host sees and hears.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/QuenfieldAudioProcessor.h"
#include "../processor/ProcessorTestHelpers.h"

#ifndef QUENFIELD_LV2_PATH
 #error "QUENFIELD_LV2_PATH must name the built bundle"
#endif

using namespace testhelpers;

namespace
{
const juce::String pluginUri { "https://www.marrowgate.com/plugins/quenfield" };

struct HostedLv2 : testing::Test
{
    // A failed assertion here would make GoogleTest report every test of the suite as skipped,
    // which CTest counts as no failure: what went wrong is kept and each test fails on it instead.
    static void SetUpTestSuite()
    {
        format = std::make_unique<juce::LV2PluginFormat>();

        // Only the built bundle's folder: the test's home holds no ~/.lv2.
        const auto folder = juce::File (QUENFIELD_LV2_PATH).getParentDirectory();
        const auto uris = format->searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false);

        if (! uris.contains (pluginUri))
        {
            setUpError = "the plug-in is not among " + uris.joinIntoString (", ");
            return;
        }

        // JUCE 8 also looks the identifier up as a file, and a URI there trips its check for
        // absolute paths: it gets the bundle, by which it can find the plug-in (7.0.5 only by URI).
        juce::OwnedArray<juce::PluginDescription> found;
       #if JUCE_MAJOR_VERSION >= 8
        format->findAllTypesForFile (found, juce::File (QUENFIELD_LV2_PATH).getFullPathName());
       #else
        format->findAllTypesForFile (found, pluginUri);
       #endif

        if (found.size() != 1)
        {
            setUpError = juce::String (found.size()) + " plug-ins found for " + pluginUri;
            return;
        }

        description = *found[0];
    }

    static void TearDownTestSuite()  { format = nullptr; }

    void SetUp() override
    {
        ASSERT_TRUE (setUpError.isEmpty()) << setUpError;
        instance = createInstance();
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 512);
    }

    static std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto result = format->createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (result, nullptr) << error;
        return result;
    }

    static std::unique_ptr<juce::LV2PluginFormat> format;
    static juce::PluginDescription description;
    static juce::String setUpError;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

std::unique_ptr<juce::LV2PluginFormat> HostedLv2::format;
juce::PluginDescription HostedLv2::description;
juce::String HostedLv2::setUpError;

// The host lists parameters by their URIs, which end in the parameter's ID.
juce::AudioProcessorParameter* hostedParameter (juce::AudioPluginInstance& instance, const juce::String& id)
{
    for (auto* p : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() .endsWith (":" + id))
                return p;

    return nullptr;
}

// A value in the parameter's own units, as the host normalises it (linearly over the range).
float hostValueFor (juce::AudioProcessorParameter& hosted, float plainValue)
{
    return hosted.getValueForText (juce::String (plainValue, 6));
}

// Values travel between an LV2 host and the plug-in with the next block: the host's changes reach
// the plug-in there, and the plug-in tells the host there about values it changed itself (a
// preset, a restored state).
void runOneBlock (juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// Sets a parameter in its own units on both, and delivers it with a block of silence on both.
void setBoth (QuenfieldAudioProcessor& reference, juce::AudioPluginInstance& instance, const char* id, float value)
{
    setParam (reference, id, value);
    auto* hosted = hostedParameter (instance, id);
    ASSERT_NE (hosted, nullptr) << id;
    hosted->setValueNotifyingHost (hostValueFor (*hosted, value));

    runOneBlock (reference);
    runOneBlock (instance);
}

void expectSameParameters (juce::AudioPluginInstance& instance, QuenfieldAudioProcessor& reference)
{
    runOneBlock (instance);

    for (auto* p : reference.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        auto* hosted = hostedParameter (instance, ranged->getParameterID());
        ASSERT_NE (hosted, nullptr) << ranged->getParameterID();

        const auto plain = ranged->convertFrom0to1 (ranged->getValue());
        EXPECT_NEAR (hosted->getValue(), hostValueFor (*hosted, plain), 1e-5f) << ranged->getParameterID() << " = " << plain;
    }
}

//==============================================================================
// The host keeps the plug-in's state as a Turtle text, with the plug-in's own block inside, encoded
// by the framework.
const juce::String stateKey = "<" + pluginUri + ":StateString> \"";

juce::String hostState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block.toString();
}

std::unique_ptr<juce::XmlElement> pluginXmlIn (const juce::String& state)
{
    const auto encoded = state.fromFirstOccurrenceOf (stateKey, false, false).upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock block;

    if (encoded.isEmpty() || ! block.fromBase64Encoding (encoded))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The host's state text with another payload in place of the plug-in's block.
juce::String withPayload (const juce::String& state, const juce::String& payload)
{
    const auto encoded = state.fromFirstOccurrenceOf (stateKey, false, false).upToFirstOccurrenceOf ("\"", false, false);
    return state.replace (stateKey + encoded + "\"", payload);
}

void setHostState (juce::AudioProcessor& processor, const juce::String& state)
{
    processor.setStateInformation (state.toRawUTF8(), (int) state.getNumBytesAsUTF8());
}
} // namespace

//==============================================================================
TEST_F (HostedLv2, IdentityChannelsAndPresetsAsTheHostReadsThem)
{
    EXPECT_EQ (description.name, "Quenfield");
    EXPECT_EQ (description.manufacturerName, "Marrowgate");
    EXPECT_EQ (description.pluginFormatName, "LV2");
    EXPECT_EQ (description.fileOrIdentifier, pluginUri);
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    // The wrapper declares fixed ports: a stereo pair in and out, nothing else.
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_TRUE (instance->hasEditor());

    // The factory presets, each by its name: no blank entry.
    juce::StringArray programs;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        programs.add (instance->getProgramName (i));

    programs.sort (false);
    EXPECT_EQ (programs, PresetSession::getFactoryPresetNames());
}

TEST_F (HostedLv2, TwentyFiveParametersWithTheirNamesRangesAndDefaultsPlusTheHostsBypass)
{
    QuenfieldAudioProcessor reference;
    ASSERT_EQ (reference.getParameters().size(), 25);

    // The wrapper's "enabled" port becomes the host's bypass.
    ASSERT_EQ (instance->getParameters().size(), 26);
    ASSERT_NE (instance->getBypassParameter(), nullptr);

    for (auto* p : reference.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto id = ranged->getParameterID();
        SCOPED_TRACE (id);

        auto* hosted = hostedParameter (*instance, id);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getName (100), ranged->getName (100));
        EXPECT_TRUE (hosted->isAutomatable());

        const auto& range = ranged->getNormalisableRange();
        const auto defaultValue = range.convertFrom0to1 (ranged->getDefaultValue());

        if (ranged->isBoolean())
        {
            EXPECT_EQ (hosted->getText (0.0f, 10), "Off");
            EXPECT_EQ (hosted->getText (1.0f, 10), "On");
            EXPECT_EQ (hosted->getDefaultValue(), defaultValue);
        }
        else
        {
            EXPECT_NEAR (hostValueFor (*hosted, range.start), 0.0f, 1e-6f);
            EXPECT_NEAR (hostValueFor (*hosted, range.end), 1.0f, 1e-6f);
            EXPECT_NEAR (hosted->getDefaultValue(), hostValueFor (*hosted, defaultValue), 1e-6f);
        }

        EXPECT_NEAR (hosted->getValue(), hosted->getDefaultValue(), 1e-6f);
    }
}

TEST_F (HostedLv2, ProcessesBlocksOfAnyLengthExactlyAsTheChainDoes)
{
    QuenfieldAudioProcessor reference;

    reference.prepareToPlay (48000.0, 512);

    for (const auto& [id, value] : { std::pair { "compThresh", -30.0f }, { "compMakeup", 6.0f }, { "satDrive", 6.0f },
                                     { "satMix", 40.0f }, { "width", 160.0f }, { "reverbMix", 30.0f } })
        setBoth (reference, *instance, id, value);

    // Hosts give blocks of any length up to the maximum, empty ones too; one setting moves on the
    // way, as automation would move it.
    const int lengths[] = { 512, 1, 0, 37, 511, 0, 256, 512, 3, 129, 512, 0, 400 };
    juce::MidiBuffer midi;
    int position = 0;
    double outputEnergy = 0.0;

    for (int round = 0; round < 4; ++round)
    {
        for (const auto length : lengths)
        {
            if (round == 2 && length == 37)
                setBoth (reference, *instance, "hpfFreq", 240.0f);

            auto hosted = makeSine (2, length, 48000.0, 220.0, 0.5f, position);
            hosted.applyGain (1, 0, length, 0.5f);
            auto direct = hosted;
            position += length;

            instance->processBlock (hosted, midi);
            reference.processBlock (direct, midi);

            ASSERT_TRUE (allFinite (hosted));
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_NEAR (hosted.getSample (ch, i), direct.getSample (ch, i), 1e-5f)
                        << "round " << round << ", block of " << length << ", channel " << ch << ", sample " << i;

            if (length > 0)
                outputEnergy += hosted.getRMSLevel (0, 0, length);
        }
    }

    EXPECT_GT (outputEnergy, 1.0);
    instance->releaseResources();
}

TEST_F (HostedLv2, FactoryPresetsApplyExactlyAsThePresetMenuAppliesThem)
{
    for (int i = 0; i < instance->getNumPrograms(); ++i)
    {
        const auto name = instance->getProgramName (i);
        SCOPED_TRACE (name);

        // The levels at either end are not part of a preset and stay where they were.
        QuenfieldAudioProcessor reference;
        reference.prepareToPlay (48000.0, 512);
        setBoth (reference, *instance, "inputGain", -6.5f);
        reference.presets.loadFactoryPreset (name);

        instance->setCurrentProgram (i);
        expectSameParameters (*instance, reference);
        testhelpers::expectRecord (pluginXmlIn (hostState (*instance)).get(), name.toRawUTF8(), "0", "0");
    }
}

TEST_F (HostedLv2, StateWithThePresetRecordSurvivesTheHostAndASecondInstance)
{
    // Moving a control from the host marks the record modified.
    QuenfieldAudioProcessor unused;
    unused.prepareToPlay (48000.0, 512);
    setBoth (unused, *instance, "width", 150.0f);
    testhelpers::expectRecord (pluginXmlIn (hostState (*instance)).get(), "Presets", "0", "1");

    // A project saved with the factory preset "Warm", then tweaked.
    QuenfieldAudioProcessor reference;
    reference.presets.loadFactoryPreset ("Warm");
    setParam (reference, "inputGain", -7.25f);

    juce::MemoryBlock block;
    reference.getStateInformation (block);
    setHostState (*instance, withPayload (hostState (*instance), stateKey + block.toBase64Encoding() + "\""));

    expectSameParameters (*instance, reference);
    const auto saved = hostState (*instance);
    testhelpers::expectRecord (pluginXmlIn (saved).get(), "Warm", "0", "1");

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    second->prepareToPlay (48000.0, 512);
    setHostState (*second, saved);

    expectSameParameters (*second, reference);
    const auto again = pluginXmlIn (hostState (*second));
    testhelpers::expectRecord (again.get(), "Warm", "0", "1");
    EXPECT_TRUE (again->isEquivalentTo (pluginXmlIn (saved).get(), false));
}

TEST_F (HostedLv2, MissingOrBrokenStatesChangeNothing)
{
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        if (instance->getProgramName (i) == "Rap")
            instance->setCurrentProgram (i);

    QuenfieldAudioProcessor reference;
    reference.prepareToPlay (48000.0, 512);
    reference.presets.loadFactoryPreset ("Rap");
    setBoth (reference, *instance, "inputGain", 4.0f);

    expectSameParameters (*instance, reference);
    const auto good = hostState (*instance);

    juce::MemoryBlock truncated;
    reference.getStateInformation (truncated);
    truncated.setSize (truncated.getSize() / 2);

    const std::pair<const char*, juce::String> cases[] = {
        { "not in the framework's encoding", withPayload (good, stateKey + "#### not a block ####\"") },
        { "a block cut in half", withPayload (good, stateKey + truncated.toBase64Encoding() + "\"") },
        { "an empty block", withPayload (good, stateKey + "\"") },
        { "no state at all", withPayload (good, "") },
        { "a program number past the presets", withPayload (good, "<" + pluginUri + ":Program> \"99\"^^xsd:int") },
        { "a negative program number", withPayload (good, "<" + pluginUri + ":Program> \"-1\"^^xsd:int") },
        { "text that is not Turtle", "<<< this is not a state >>>" },
    };

    for (const auto& [what, state] : cases)
    {
        SCOPED_TRACE (what);
        setHostState (*instance, state);
        expectSameParameters (*instance, reference);
        testhelpers::expectRecord (pluginXmlIn (hostState (*instance)).get(), "Rap", "0", "1");
    }
}
