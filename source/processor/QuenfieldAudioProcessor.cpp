#include "QuenfieldAudioProcessor.h"

#include "FactoryPresets.h"
#include "presets/SafeXmlReader.h"
#include "../editor/QuenfieldAudioProcessorEditor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace
{
// Numbers and flags in a restored tree are read here rather than by the framework's text
// conversions, which overflow (undefined behaviour) on absurdly long numbers. For any sane text the
// result is the same: the longest number at the start, 0 when there is none.
std::optional<double> readNumber (const juce::var& value)
{
    if (! value.isString())
        return (double) value;

    const auto text = value.toString().trim().toStdString();
    const char* first = text.data();
    const char* last = text.data() + text.size();

    if (first != last && *first == '+')
        ++first;

    double number = 0.0;
    const auto [end, error] = std::from_chars (first, last, number);

    if (error == std::errc::invalid_argument)
        return 0.0;

    if (error == std::errc::result_out_of_range)
        return std::nullopt;

    juce::ignoreUnused (end);
    return number;
}

bool readFlag (const juce::ValueTree& tree, const juce::Identifier& name)
{
    const auto value = tree.getProperty (name, false);

    if (! value.isString())
        return (bool) value;

    const auto text = value.toString().trim();

    if (text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes"))
        return true;

    // A number that is not zero.
    const auto digits = text.trimCharactersAtStart ("+-").initialSectionContainingOnly ("0123456789");
    return digits.containsAnyOf ("123456789");
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const Parameters::Info& p)
{
    // No unit label and no text conversion of our own: hosts show the framework's default text.
    const juce::ParameterID id { p.id, 1 };

    if (p.isSwitch)
        return std::make_unique<juce::AudioParameterBool> (id, p.name, p.defaultValue >= 0.5f);

    return std::make_unique<juce::AudioParameterFloat> (id, p.name, juce::NormalisableRange<float> (p.start, p.end, p.step, p.skew),
                                                        p.defaultValue);
}
} // namespace

//==============================================================================
QuenfieldAudioProcessor::QuenfieldAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    for (const auto& p : Parameters::table)
    {
        rawValues[(size_t) p.index] = apvts.getRawParameterValue (p.id);
        jassert (rawValues[(size_t) p.index] != nullptr);
    }

    for (const auto& p : Parameters::table)
        apvts.addParameterListener (p.id, this);
}

QuenfieldAudioProcessor::~QuenfieldAudioProcessor()
{
    for (const auto& p : Parameters::table)
        apvts.removeParameterListener (p.id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout QuenfieldAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& p : Parameters::table)
        layout.add (makeParameter (p));

    return layout;
}

//==============================================================================
const juce::String QuenfieldAudioProcessor::getName() const  { return "Quenfield"; }
void QuenfieldAudioProcessor::releaseResources()             {}
double QuenfieldAudioProcessor::getTailLengthSeconds() const { return 1.5; }
bool QuenfieldAudioProcessor::acceptsMidi() const            { return false; }
bool QuenfieldAudioProcessor::producesMidi() const           { return false; }
bool QuenfieldAudioProcessor::isMidiEffect() const           { return false; }
bool QuenfieldAudioProcessor::hasEditor() const              { return true; }

// Programs. The LV2 wrapper publishes one LV2 preset per program, so LV2 hosts get the factory
// presets as programs, applied exactly as the preset menu applies them. Every other format sees a
// single unnamed program that ignores changes, which the VST3 wrapper does not publish at all.
namespace
{
bool factoryPresetsAreProgramsFor (juce::AudioProcessor::WrapperType type)
{
    return type == juce::AudioProcessor::wrapperType_LV2;
}
} // namespace

int QuenfieldAudioProcessor::getNumPrograms()
{
    return factoryPresetsAreProgramsFor (wrapperType) ? getFactoryPresetNames().size() : 1;
}

int QuenfieldAudioProcessor::getCurrentProgram() { return 0; }

void QuenfieldAudioProcessor::setCurrentProgram (int index)
{
    if (! factoryPresetsAreProgramsFor (wrapperType))
        return;

    const auto names = getFactoryPresetNames();

    if (juce::isPositiveAndBelow (index, names.size()))
        loadFactoryPreset (names[index]);
}

const juce::String QuenfieldAudioProcessor::getProgramName (int index)
{
    return factoryPresetsAreProgramsFor (wrapperType) ? getFactoryPresetNames()[index] : juce::String();
}

void QuenfieldAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* QuenfieldAudioProcessor::createEditor()
{
    return new QuenfieldAudioProcessorEditor (*this);
}

bool QuenfieldAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

//==============================================================================
float QuenfieldAudioProcessor::getParameterValue (const juce::String& parameterID) const
{
    if (auto* raw = apvts.getRawParameterValue (parameterID))
        return raw->load();

    return 0.0f;
}

bool QuenfieldAudioProcessor::isParameterOn (const juce::String& parameterID) const
{
    auto* raw = apvts.getRawParameterValue (parameterID);
    return raw != nullptr && raw->load() >= 0.5f;
}

void QuenfieldAudioProcessor::parameterChanged (const juce::String&, float)
{
    if (! applyingPreset.load())
        currentPresetModified.store (true);
}

//==============================================================================
void QuenfieldAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    chain.prepare (sampleRate, maximumExpectedSamplesPerBlock, juce::jmax (1, getTotalNumOutputChannels()));
}

void QuenfieldAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Hosts may send empty blocks just to deliver parameter changes: there is nothing to process,
    // and the meters should not fall because of them.
    if (buffer.getNumSamples() == 0)
        return;

    for (auto ch = getTotalNumInputChannels(); ch < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    // The chain flushes denormals to zero while it runs.
    chain.process (buffer, readSettings());

    const auto levels = chain.getLevels();
    inputLevelL.store (levels.inputLeft);
    inputLevelR.store (levels.inputRight);
    outputLevelL.store (levels.outputLeft);
    outputLevelR.store (levels.outputRight);
}

ChainSettings QuenfieldAudioProcessor::readSettings() const noexcept
{
    return Parameters::toChainSettings ([this] (Parameters::Index i) { return rawValues[(size_t) i]->load(); });
}

//==============================================================================
void QuenfieldAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();

    {
        const juce::ScopedLock lock (presetLock);
        state.setProperty ("uiCurrentPresetName", currentPresetName, nullptr);
        state.setProperty ("uiCurrentPresetIsUser", currentPresetIsUser, nullptr);
    }

    state.setProperty ("uiCurrentPresetModified", currentPresetModified.load(), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuenfieldAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = SafeXmlReader::parseBinaryWrapper (data, sizeInBytes);

    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return;

    const auto name = tree.getProperty ("uiCurrentPresetName", "Presets").toString();
    const bool isUser = readFlag (tree, "uiCurrentPresetIsUser");
    const bool isModified = readFlag (tree, "uiCurrentPresetModified");

    applyParameterTree (std::move (tree));
    setCurrentPreset (name, isUser, isModified);
}

void QuenfieldAudioProcessor::applyParameterTree (juce::ValueTree tree)
{
    // Values are turned into numbers here. One that is not a number (NaN) would pass through the
    // parameter's range unclamped and reach the signal chain, and one too large for a double
    // means nothing: such an entry is dropped.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);

        if (! child.hasProperty ("value"))
            continue;

        const auto number = readNumber (child.getProperty ("value"));

        if (! number.has_value() || std::isnan (*number))
            tree.removeChild (i, nullptr);
        else
            child.setProperty ("value", *number, nullptr);
    }

    // A parameter the tree does not mention keeps its current value (the parameter tree would
    // otherwise reset it to its default).
    for (const auto& p : Parameters::table)
    {
        if (! tree.getChildWithProperty ("id", p.id).isValid())
        {
            juce::ValueTree param ("PARAM");
            param.setProperty ("id", p.id, nullptr);
            param.setProperty ("value", rawValues[(size_t) p.index]->load(), nullptr);
            tree.appendChild (param, nullptr);
        }
    }

    applyingPreset.store (true);
    apvts.replaceState (tree);
    applyingPreset.store (false);
}

//==============================================================================
juce::StringArray QuenfieldAudioProcessor::getFactoryPresetNames()
{
    juce::StringArray names;

    for (const auto& preset : FactoryPresets::presets)
        names.add (preset.name);

    return names;
}

void QuenfieldAudioProcessor::loadFactoryPreset (const juce::String& name)
{
    applyingPreset.store (true);

    for (const auto& preset : FactoryPresets::presets)
    {
        if (name == preset.name)
        {
            for (size_t i = 0; i < FactoryPresets::parameterOrder.size(); ++i)
                setParameterValue (FactoryPresets::parameterOrder[i], preset.values[i]);

            break;
        }
    }

    applyingPreset.store (false);
    setCurrentPreset (name, false, false);
}

void QuenfieldAudioProcessor::setCurrentPreset (const juce::String& name, bool isUser, bool isModified)
{
    {
        const juce::ScopedLock lock (presetLock);
        currentPresetName = name.isEmpty() ? juce::String ("Presets") : name;
        currentPresetIsUser = isUser;
    }

    currentPresetModified.store (isModified);
}

juce::String QuenfieldAudioProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock lock (presetLock);
    return currentPresetName;
}

bool QuenfieldAudioProcessor::isCurrentPresetUser() const
{
    const juce::ScopedLock lock (presetLock);
    return currentPresetIsUser;
}

bool QuenfieldAudioProcessor::isCurrentPresetModified() const
{
    return currentPresetModified.load();
}

juce::String QuenfieldAudioProcessor::getCurrentPresetDisplayName() const
{
    // The name is never empty: setCurrentPreset stores "Presets" for an empty one.
    const bool modified = currentPresetModified.load();
    const auto name = getCurrentPresetName();
    return modified ? name + " *" : name;
}

juce::StringArray QuenfieldAudioProcessor::getUserPresetNames() const
{
    return presetManager.getUserPresetNames();
}

void QuenfieldAudioProcessor::setParameterValue (const juce::String& parameterID, float value)
{
    auto* param = apvts.getParameter (parameterID);

    // Not a number has no place in any range.
    if (param == nullptr || std::isnan (value))
        return;

    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

bool QuenfieldAudioProcessor::loadUserPreset (const juce::String& name)
{
    juce::ValueTree tree;

    if (! presetManager.loadPreset (name, tree) || ! tree.isValid())
        return false;

    // A user preset never changes the levels at either end of the chain.
    const float inputGain = getParameterValue (Parameters::id (Parameters::inputGain));
    const float outputGain = getParameterValue (Parameters::id (Parameters::outputGain));

    applyParameterTree (std::move (tree));

    setParameterValue (Parameters::id (Parameters::inputGain), inputGain);
    setParameterValue (Parameters::id (Parameters::outputGain), outputGain);

    setCurrentPreset (name, true, false);
    return true;
}

bool QuenfieldAudioProcessor::saveUserPreset (const juce::String& name)
{
    if (! presetManager.savePreset (name, apvts.copyState()))
        return false;

    setCurrentPreset (name, true, false);
    return true;
}

bool QuenfieldAudioProcessor::renameUserPreset (const juce::String& oldName, const juce::String& newName)
{
    if (! presetManager.renamePreset (oldName, newName))
        return false;

    bool renamedCurrent;
    {
        const juce::ScopedLock lock (presetLock);
        renamedCurrent = currentPresetIsUser && currentPresetName == oldName;
    }

    if (renamedCurrent)
        setCurrentPreset (newName, true, false);

    return true;
}

bool QuenfieldAudioProcessor::deleteUserPreset (const juce::String& name)
{
    if (! presetManager.deletePreset (name))
        return false;

    bool deletedCurrent;
    {
        const juce::ScopedLock lock (presetLock);
        deletedCurrent = currentPresetIsUser && currentPresetName == name;
    }

    if (deletedCurrent)
        setCurrentPreset ("Presets", false, false);

    return true;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuenfieldAudioProcessor();
}
