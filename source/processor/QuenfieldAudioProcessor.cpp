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
    // Any thread, the audio thread included: one atomic increment.
    presetRecord.noteParameterChange();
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
    // The record says "not modified" only if no parameter changed since the values were copied.
    const auto before = presetRecord.now();
    auto state = apvts.copyState();
    const auto record = presetRecord.readForValuesCopiedAfter (before);

    state.setProperty ("uiCurrentPresetName", record.name, nullptr);
    state.setProperty ("uiCurrentPresetIsUser", record.isUser, nullptr);
    state.setProperty ("uiCurrentPresetModified", record.isModified, nullptr);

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

    const auto name = tree.getProperty ("uiCurrentPresetName", CurrentPresetRecord::noPresetName).toString();
    const bool isUser = readFlag (tree, "uiCurrentPresetIsUser");
    const bool isModified = readFlag (tree, "uiCurrentPresetModified");

    presetRecord.beginApplying();
    const auto written = applyParameterTree (std::move (tree));
    finishApplying (name, isUser, written, ! isModified);
}

QuenfieldAudioProcessor::ParameterValues QuenfieldAudioProcessor::getParameterValues() const
{
    ParameterValues values;

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = rawValues[i]->load();

    return values;
}

float QuenfieldAudioProcessor::heldValue (size_t index, double value) const
{
    const auto* param = apvts.getParameter (Parameters::id ((Parameters::Index) index));
    return param->convertFrom0to1 (param->convertTo0to1 ((float) value));
}

QuenfieldAudioProcessor::ParameterValues QuenfieldAudioProcessor::applyParameterTree (juce::ValueTree tree)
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
    auto written = getParameterValues();

    for (const auto& p : Parameters::table)
    {
        if (! tree.getChildWithProperty ("id", p.id).isValid())
        {
            juce::ValueTree param ("PARAM");
            param.setProperty ("id", p.id, nullptr);
            param.setProperty ("value", written[(size_t) p.index], nullptr);
            tree.appendChild (param, nullptr);
        }
    }

    // What the parameter tree will do with it: the last entry of an ID wins, and an entry without
    // a value sets the default.
    for (const auto& child : tree)
    {
        if (const auto* row = Parameters::find (child.getProperty ("id").toString()))
        {
            const auto* param = apvts.getParameter (row->id);
            written[(size_t) row->index] = heldValue ((size_t) row->index,
                                                      child.getProperty ("value", param->convertFrom0to1 (param->getDefaultValue())));
        }
    }

    apvts.replaceState (tree);
    return written;
}

void QuenfieldAudioProcessor::finishApplying (const juce::String& name, bool isUser, const ParameterValues& written,
                                              bool unmodified)
{
    // Another thread (host automation, a state restored by the host) may have changed parameters
    // while these were written: the preset is unmodified only if its values are all there now,
    // checked after the count the record is given.
    const auto checkedAt = presetRecord.now();
    const auto now = getParameterValues();
    bool holdsWritten = true;

    for (size_t i = 0; i < now.size(); ++i)
    {
        // Distinct values of a parameter lie at least one step apart; rounding noise is far less.
        const auto step = Parameters::table[i].step;
        holdsWritten = holdsWritten && std::abs (now[i] - written[i]) < 0.5f * step;
    }

    presetRecord.endApplying (name, isUser, checkedAt, unmodified && holdsWritten);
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
    presetRecord.beginApplying();
    auto written = getParameterValues();

    for (const auto& preset : FactoryPresets::presets)
    {
        if (name == preset.name)
        {
            for (size_t i = 0; i < FactoryPresets::parameterOrder.size(); ++i)
            {
                const auto* id = FactoryPresets::parameterOrder[i];
                const auto index = (size_t) Parameters::find (id)->index;
                setParameterValue (id, preset.values[i]);
                written[index] = heldValue (index, preset.values[i]);
            }

            break;
        }
    }

    finishApplying (name, false, written, true);
}

void QuenfieldAudioProcessor::setCurrentPreset (const juce::String& name, bool isUser, bool isModified)
{
    presetRecord.set (name, isUser, isModified);
}

juce::String QuenfieldAudioProcessor::getCurrentPresetName() const
{
    return presetRecord.read().name;
}

bool QuenfieldAudioProcessor::isCurrentPresetUser() const
{
    return presetRecord.read().isUser;
}

bool QuenfieldAudioProcessor::isCurrentPresetModified() const
{
    return presetRecord.read().isModified;
}

juce::String QuenfieldAudioProcessor::getCurrentPresetDisplayName() const
{
    const auto record = presetRecord.read();
    return record.isModified ? record.name + " *" : record.name;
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
    const auto storedName = presetManager.getStoredName (name);

    if (! presetManager.loadPreset (storedName, tree) || ! tree.isValid())
        return false;

    // A user preset never changes the levels at either end of the chain: its file holds them, but
    // they are left out of what is applied, so they keep their values throughout and the host
    // hears of no change to them.
    for (const auto level : { Parameters::inputGain, Parameters::outputGain })
        for (auto child = tree.getChildWithProperty ("id", Parameters::id (level)); child.isValid();
             child = tree.getChildWithProperty ("id", Parameters::id (level)))
            tree.removeChild (child, nullptr);

    presetRecord.beginApplying();
    const auto written = applyParameterTree (std::move (tree));
    finishApplying (storedName, true, written, true);
    return true;
}

bool QuenfieldAudioProcessor::saveUserPreset (const juce::String& name)
{
    // Counted before the copy: a change after this point, even one in the copy, leaves the saved
    // preset modified.
    const auto before = presetRecord.now();
    // The record names the preset as the store lists it, so that a rename or delete finds it.
    const auto storedName = presetManager.getStoredName (name);

    if (! presetManager.savePreset (storedName, apvts.copyState()))
        return false;

    presetRecord.savedAs (storedName, before);
    return true;
}

bool QuenfieldAudioProcessor::renameUserPreset (const juce::String& oldName, const juce::String& newName)
{
    const auto storedOldName = presetManager.getStoredName (oldName);

    if (! presetManager.renamePreset (storedOldName, newName))
        return false;

    presetRecord.renamed (storedOldName, presetManager.getStoredName (newName));
    return true;
}

bool QuenfieldAudioProcessor::deleteUserPreset (const juce::String& name)
{
    const auto storedName = presetManager.getStoredName (name);

    if (! presetManager.deletePreset (storedName))
        return false;

    presetRecord.deleted (storedName);
    return true;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuenfieldAudioProcessor();
}
