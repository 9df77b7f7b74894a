#include "QuenfieldAudioProcessor.h"

#include "dsp/InputGuard.h"
#include "presets/SafeXmlReader.h"
#include "editor/QuenfieldAudioProcessorEditor.h"

#include <cmath>

namespace
{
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
    return factoryPresetsAreProgramsFor (wrapperType) ? PresetSession::getFactoryPresetNames().size() : 1;
}

int QuenfieldAudioProcessor::getCurrentProgram() { return 0; }

void QuenfieldAudioProcessor::setCurrentProgram (int index)
{
    if (! factoryPresetsAreProgramsFor (wrapperType))
        return;

    const auto names = PresetSession::getFactoryPresetNames();

    if (juce::isPositiveAndBelow (index, names.size()))
    {
        presets.loadFactoryPreset (names[index]);
        // The host's own preset menu: an undo must not lead back past it.
        history.forget();
    }
}

const juce::String QuenfieldAudioProcessor::getProgramName (int index)
{
    return factoryPresetsAreProgramsFor (wrapperType) ? PresetSession::getFactoryPresetNames()[index] : juce::String();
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
    presets.getRecord().noteParameterChange();
}

//==============================================================================
void QuenfieldAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    chain.prepare (sampleRate, maximumExpectedSamplesPerBlock);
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

    const auto reduction = chain.getGainReduction();
    compressorReductionL.raise (reduction.compressorLeft);
    compressorReductionR.raise (reduction.compressorRight);
    deEsserReduction.raise (reduction.deEsser);
}

void QuenfieldAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    for (auto ch = getTotalNumInputChannels(); ch < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    // Bypassed by the host, the audio passes as it came, except what the chain never lets through
    // either: a NaN, an infinity or an absurd level would otherwise reach the rest of the mix.
    InputGuard::process (juce::dsp::AudioBlock<float> (buffer));
}

ChainSettings QuenfieldAudioProcessor::readSettings() const noexcept
{
    return Parameters::toChainSettings ([this] (Parameters::Index i) { return rawValues[(size_t) i]->load(); });
}

//==============================================================================
void QuenfieldAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The record says "not modified" only if no parameter changed since the values were copied.
    auto& presetRecord = presets.getRecord();
    const auto before = presetRecord.now();
    auto state = apvts.copyState();
    const auto record = presetRecord.readForValuesCopiedAfter (before);

    state.setProperty ("uiCurrentPresetName", record.name, nullptr);
    state.setProperty ("uiCurrentPresetIsUser", record.isUser, nullptr);
    state.setProperty ("uiCurrentPresetModified", record.isModified, nullptr);

    if (auto slotTree = SettingsSlots::toTree (slots.getState(), getParameterValues()); slotTree.isValid())
        state.appendChild (slotTree, nullptr);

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
    const bool isUser = SafeXmlReader::readFlag (tree, "uiCurrentPresetIsUser");
    const bool isModified = SafeXmlReader::readFlag (tree, "uiCurrentPresetModified");

    // The slots are not parameters: taken out before the parameters' tree sees them, so that it
    // never keeps them (a user preset saved later would carry them along).
    const auto slotTree = tree.getChildWithName (SettingsSlots::elementType).createCopy();

    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (SettingsSlots::elementType))
            tree.removeChild (i, nullptr);

    presets.restoreState (std::move (tree), name, isUser, isModified);

    slots.setState (SettingsSlots::fromTree (slotTree, getParameterValues(),
                                             [this] (size_t index, double value) { return heldValue (index, value); }));
    history.forget();
}

void QuenfieldAudioProcessor::switchToSlot (SettingsSlots::Slot slot)
{
    const EditHistory::Action action (history);

    if (const auto target = slots.switchTo (slot, getParameterValues()))
        history.setAsGestures (*target);
}

void QuenfieldAudioProcessor::copyActiveSlotOntoOther()
{
    const EditHistory::Action action (history);
    slots.copyActiveOntoInactive (getParameterValues());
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

//==============================================================================
juce::ValueTree QuenfieldAudioProcessor::copyState()
{
    return apvts.copyState();
}

PresetParameters::Written QuenfieldAudioProcessor::startWrite() const
{
    const auto values = getParameterValues();
    return { { values.begin(), values.end() } };
}

void QuenfieldAudioProcessor::setParameterValue (const juce::String& parameterID, float value)
{
    auto* param = apvts.getParameter (parameterID);

    // Not a number has no place in any range.
    if (param == nullptr || std::isnan (value))
        return;

    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void QuenfieldAudioProcessor::writeValue (Written& written, const juce::String& parameterID, float value)
{
    setParameterValue (parameterID, value);

    if (const auto* row = Parameters::find (parameterID); row != nullptr && ! std::isnan (value))
        written.values[(size_t) row->index] = heldValue ((size_t) row->index, value);
}

void QuenfieldAudioProcessor::writeState (Written& written, juce::ValueTree tree)
{
    // Values are turned into numbers here. One that is not a number (NaN) would pass through the
    // parameter's range unclamped and reach the signal chain, and one too large for a double
    // means nothing: such an entry is dropped.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);

        if (! child.hasProperty ("value"))
            continue;

        const auto number = SafeXmlReader::readNumber (child.getProperty ("value"));

        if (! number.has_value() || std::isnan (*number))
            tree.removeChild (i, nullptr);
        else
            child.setProperty ("value", *number, nullptr);
    }

    // A parameter the tree does not mention keeps its current value (the parameter tree would
    // otherwise reset it to its default).
    const auto current = getParameterValues();

    for (const auto& p : Parameters::table)
    {
        if (! tree.getChildWithProperty ("id", p.id).isValid())
        {
            juce::ValueTree param ("PARAM");
            param.setProperty ("id", p.id, nullptr);
            param.setProperty ("value", current[(size_t) p.index], nullptr);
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
            const auto value = child.getProperty ("value", param->convertFrom0to1 (param->getDefaultValue()));
            written.values[(size_t) row->index] = heldValue ((size_t) row->index, value);
        }
    }

    apvts.replaceState (tree);
}

bool QuenfieldAudioProcessor::holds (const Written& written) const
{
    const auto now = getParameterValues();

    for (size_t i = 0; i < now.size(); ++i)
    {
        // Distinct values of a parameter lie at least one step apart; rounding noise is far less.
        if (std::abs (now[i] - written.values[i]) >= 0.5f * Parameters::table[i].step)
            return false;
    }

    return true;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuenfieldAudioProcessor();
}
