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
namespace ID = ParameterIDs;
using IIRArray = juce::dsp::IIR::ArrayCoefficients<float>;

constexpr float changeThreshold = 0.001f;

// Tone bands: fixed frequencies and Q (the shelves use 0.707, not 1/sqrt 2).
constexpr float lowShelfFrequency = 120.0f, lowShelfQ = 0.707f;
constexpr float midPeakFrequency = 2500.0f, midPeakQ = 0.9f;
constexpr float highShelfFrequency = 6500.0f, highShelfQ = 0.707f;
constexpr float airShelfFrequency = 12000.0f, airShelfQ = 0.707f;

// Character stage.
constexpr float amountFloor = 0.01f;
constexpr float deEssThreshold = 0.03f;
constexpr float deEssScale = 35.0f;
constexpr float deEssGainFloor = 0.35f;
constexpr float deEssAttackSeconds = 0.0015f;
constexpr float deEssReleaseSeconds = 0.08f;

// Space stage.
constexpr double widthDelaySeconds = 0.012;
constexpr float wideningDepth = 0.35f;
constexpr float wideningCompensation = 0.15f;
constexpr float reverbWetScale = 0.45f;
constexpr float reverbDryScale = 0.35f;

// Metering ballistics, per block.
constexpr float meterRise = 0.55f;
constexpr float meterDecay = 0.92f;

constexpr double gainRampSeconds = 0.02;

// Filters are at most this fraction of the sample rate (see limitToNyquist).
constexpr double maxCornerFraction = 0.49;

// Scratch size for work done in chunks on the stack, so any block length is safe.
constexpr int chunkSize = 256;

bool moved (float value, float cached) noexcept
{
    return std::abs (value - cached) > changeThreshold;
}

float dbToGain (float db) noexcept
{
    return juce::Decibels::decibelsToGain (db);
}

// Filters start out as second-order pass-throughs sharing one coefficient object per pair, so
// that every later recomputation overwrites that object in place: the order never changes,
// nothing is allocated and the filter state is kept.
void initialisePair (std::array<juce::dsp::IIR::Filter<float>, 2>& pair)
{
    juce::dsp::IIR::Coefficients<float>::Ptr shared (
        new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));

    for (auto& filter : pair)
    {
        filter.coefficients = shared;
        filter.reset();
    }
}

template <size_t Num>
void assignPair (std::array<juce::dsp::IIR::Filter<float>, 2>& pair, const std::array<float, Num>& values)
{
    *pair[0].coefficients = values;
}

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

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name, float start, float end,
                                                      float skew, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (start, end, 0.01f, skew),
                                                        defaultValue);
}

std::unique_ptr<juce::AudioParameterBool> makeSwitch (const char* id, const char* name)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, false);
}
} // namespace

//==============================================================================
QuenfieldAudioProcessor::QuenfieldAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    for (auto* pair : { &hpfFilters, &lpfFilters, &lowShelfFilters, &midPeakFilters, &highShelfFilters,
                        &airShelfFilters, &deEssDetectorFilters })
        initialisePair (*pair);

    for (size_t i = 0; i < ID::all.size(); ++i)
    {
        rawValues[i] = apvts.getRawParameterValue (ID::all[i]);
        jassert (rawValues[i] != nullptr);
    }

    for (auto* id : ID::all)
        apvts.addParameterListener (id, this);
}

QuenfieldAudioProcessor::~QuenfieldAudioProcessor()
{
    for (auto* id : ID::all)
        apvts.removeParameterListener (id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout QuenfieldAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat (ID::inputGain, "Input Gain", -48.0f, 48.0f, 1.0f, 0.0f),
                makeFloat (ID::outputGain, "Output Gain", -48.0f, 48.0f, 1.0f, 0.0f),
                makeSwitch (ID::toneBypass, "Tone Bypass"),
                makeFloat (ID::hpfFreq, "HPF", 20.0f, 500.0f, 0.35f, 80.0f),
                makeFloat (ID::lpfFreq, "LPF", 4000.0f, 20000.0f, 0.35f, 20000.0f),
                makeFloat (ID::lowGain, "Low", -18.0f, 18.0f, 1.0f, 0.0f),
                makeFloat (ID::midGain, "Mid", -18.0f, 18.0f, 1.0f, 0.0f),
                makeFloat (ID::highGain, "High", -18.0f, 18.0f, 1.0f, 0.0f),
                makeFloat (ID::airGain, "Air", -18.0f, 18.0f, 1.0f, 0.0f),
                makeSwitch (ID::compBypass, "Compression Bypass"),
                makeFloat (ID::compThresh, "Comp Threshold", -60.0f, 0.0f, 1.0f, -18.0f),
                makeFloat (ID::compRatio, "Comp Ratio", 1.0f, 20.0f, 1.0f, 3.0f),
                makeFloat (ID::compAttack, "Comp Attack", 0.1f, 100.0f, 0.35f, 10.0f),
                makeFloat (ID::compRelease, "Comp Release", 5.0f, 500.0f, 0.35f, 80.0f),
                makeFloat (ID::compMakeup, "Comp Makeup", 0.0f, 24.0f, 1.0f, 0.0f),
                makeSwitch (ID::characterBypass, "Character Bypass"),
                makeFloat (ID::deEssFreq, "De-Esser Freq", 3000.0f, 10000.0f, 0.35f, 6000.0f),
                makeFloat (ID::deEssAmount, "De-Esser Amount", 0.0f, 100.0f, 1.0f, 20.0f),
                makeFloat (ID::satDrive, "Saturation Drive", 0.0f, 24.0f, 1.0f, 0.0f),
                makeFloat (ID::satMix, "Saturation Mix", 0.0f, 100.0f, 1.0f, 0.0f),
                makeSwitch (ID::spaceBypass, "Space Bypass"),
                makeFloat (ID::width, "Width", 0.0f, 200.0f, 1.0f, 100.0f),
                makeFloat (ID::reverbSize, "Reverb Size", 0.0f, 100.0f, 1.0f, 18.0f),
                makeFloat (ID::reverbDamping, "Reverb Damping", 0.0f, 100.0f, 1.0f, 35.0f),
                makeFloat (ID::reverbMix, "Reverb Mix", 0.0f, 100.0f, 1.0f, 0.0f));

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
    currentSampleRate = sampleRate;

    const juce::dsp::ProcessSpec stereoSpec { sampleRate, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock), 2 };
    inputGainStage.prepare (stereoSpec);
    outputGainStage.prepare (stereoSpec);
    reverb.prepare (stereoSpec);
    inputGainStage.setRampDurationSeconds (gainRampSeconds);
    outputGainStage.setRampDurationSeconds (gainRampSeconds);

    const juce::dsp::ProcessSpec monoSpec { sampleRate, stereoSpec.maximumBlockSize, 1 };
    for (auto& compressor : compressors)
        compressor.prepare (monoSpec);

    for (auto* pair : { &hpfFilters, &lpfFilters, &lowShelfFilters, &midPeakFilters, &highShelfFilters,
                        &airShelfFilters, &deEssDetectorFilters })
        for (auto& filter : *pair)
            filter.reset();

    reverb.reset();

    lastHpfFreq = lastLpfFreq = -1.0f;
    lastLowGain = lastMidGain = lastHighGain = lastAirGain = -1000.0f;
    lastDeEssFreq = -1.0f;
    lastCompThresh = lastCompRatio = lastCompAttack = lastCompRelease = 999.0f;
    lastReverbSize = lastReverbDamping = lastReverbMix = -1.0f;
    deEssEnvelope = 0.0f;

    updateFilters();
    updateCompressors();
    updateReverb();

    prepareWidthDelay();
}

void QuenfieldAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Hosts may send empty blocks just to deliver parameter changes: there is nothing to process,
    // and the meters should not fall because of them.
    if (buffer.getNumSamples() == 0)
        return;

    for (auto ch = getTotalNumInputChannels(); ch < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    updateFilters();
    updateCompressors();
    updateReverb();

    const bool toneBypassed = isOn (ID::toneBypassIndex);
    const bool compBypassed = isOn (ID::compBypassIndex);
    const bool characterBypassed = isOn (ID::characterBypassIndex);
    const bool spaceBypassed = isOn (ID::spaceBypassIndex);

    inputGainStage.setGainLinear (dbToGain (value (ID::inputGainIndex)));

    // A bypassed compressor also drops its make-up gain.
    const float makeup = compBypassed ? 0.0f : value (ID::compMakeupIndex);
    outputGainStage.setGainLinear (dbToGain (value (ID::outputGainIndex) + makeup));

    applyGainStage (inputGainStage, buffer);
    updatePeakLevels (buffer, inputLevelL, inputLevelR);

    const int n = juce::jmin (buffer.getNumChannels(), 2);
    juce::dsp::AudioBlock<float> block (buffer);

    if (! toneBypassed)
        processTone (block, n);

    if (! compBypassed)
        for (int c = 0; c < n; ++c)
        {
            auto channelBlock = block.getSingleChannelBlock ((size_t) c);
            compressors[(size_t) c].process (juce::dsp::ProcessContextReplacing<float> (channelBlock));
        }

    if (! characterBypassed)
    {
        processDeEsser (buffer);
        processSaturation (buffer);
    }

    if (! spaceBypassed)
    {
        processWidth (buffer);
        processReverb (buffer);
    }

    applyGainStage (outputGainStage, buffer);
    updatePeakLevels (buffer, outputLevelL, outputLevelR);
}

void QuenfieldAudioProcessor::applyGainStage (juce::dsp::Gain<float>& stage, juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();

    if (! stage.isSmoothing())
    {
        const float gain = stage.getGainLinear();

        if (gain != 1.0f)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gain, numSamples);

        return;
    }

    // The framework's ramp keeps its per-sample gains on the stack: chunk it, so that a host block
    // of any length cannot overflow the audio thread's stack.
    juce::dsp::AudioBlock<float> block (buffer);

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        auto part = block.getSubBlock ((size_t) start, (size_t) juce::jmin (chunkSize, numSamples - start));
        stage.process (juce::dsp::ProcessContextReplacing<float> (part));
    }
}

//==============================================================================
float QuenfieldAudioProcessor::limitToNyquist (float frequency) const noexcept
{
    return juce::jmin (frequency, (float) (currentSampleRate * maxCornerFraction));
}

void QuenfieldAudioProcessor::updateFilters()
{
    const float hpf = value (ID::hpfFreqIndex);
    const float lpf = value (ID::lpfFreqIndex);
    const float low = value (ID::lowGainIndex);
    const float mid = value (ID::midGainIndex);
    const float high = value (ID::highGainIndex);
    const float air = value (ID::airGainIndex);
    const float deEss = value (ID::deEssFreqIndex);
    const double sr = currentSampleRate;

    // Recomputes a pair's shared coefficients in place, only when its parameter moved.
    auto refresh = [] (FilterPair& pair, float& cache, float newValue, auto design)
    {
        if (moved (newValue, cache))
        {
            assignPair (pair, design());
            cache = newValue;
        }
    };

    refresh (hpfFilters, lastHpfFreq, hpf, [&] { return IIRArray::makeHighPass (sr, limitToNyquist (hpf)); });
    refresh (lpfFilters, lastLpfFreq, lpf, [&] { return IIRArray::makeLowPass (sr, limitToNyquist (lpf)); });
    refresh (lowShelfFilters, lastLowGain, low, [&]
             { return IIRArray::makeLowShelf (sr, limitToNyquist (lowShelfFrequency), lowShelfQ, dbToGain (low)); });
    refresh (midPeakFilters, lastMidGain, mid, [&]
             { return IIRArray::makePeakFilter (sr, limitToNyquist (midPeakFrequency), midPeakQ, dbToGain (mid)); });
    refresh (highShelfFilters, lastHighGain, high, [&]
             { return IIRArray::makeHighShelf (sr, limitToNyquist (highShelfFrequency), highShelfQ, dbToGain (high)); });
    refresh (airShelfFilters, lastAirGain, air, [&]
             { return IIRArray::makeHighShelf (sr, limitToNyquist (airShelfFrequency), airShelfQ, dbToGain (air)); });
    refresh (deEssDetectorFilters, lastDeEssFreq, deEss, [&] { return IIRArray::makeHighPass (sr, limitToNyquist (deEss)); });

    const float r = (float) currentSampleRate;
    deEssAttackCoeff = std::exp (-1.0f / (deEssAttackSeconds * r));
    deEssReleaseCoeff = std::exp (-1.0f / (deEssReleaseSeconds * r));
}

void QuenfieldAudioProcessor::processTone (juce::dsp::AudioBlock<float>& block, int numChannels)
{
    // Each filter runs over the whole channel in turn; for a chain of independent filters this is
    // the same per-sample cascade, with the framework's unrolled second-order loop.
    for (int c = 0; c < numChannels; ++c)
    {
        auto channelBlock = block.getSingleChannelBlock ((size_t) c);
        const juce::dsp::ProcessContextReplacing<float> context (channelBlock);
        const auto i = (size_t) c;

        hpfFilters[i].process (context);
        lpfFilters[i].process (context);
        lowShelfFilters[i].process (context);
        midPeakFilters[i].process (context);
        highShelfFilters[i].process (context);
        airShelfFilters[i].process (context);
    }
}

//==============================================================================
void QuenfieldAudioProcessor::updateCompressors()
{
    const float thresh = value (ID::compThreshIndex);
    const float ratio = value (ID::compRatioIndex);
    const float attack = value (ID::compAttackIndex);
    const float release = value (ID::compReleaseIndex);

    if (! (moved (thresh, lastCompThresh) || moved (ratio, lastCompRatio)
           || moved (attack, lastCompAttack) || moved (release, lastCompRelease)))
        return;

    for (auto& compressor : compressors)
    {
        compressor.setThreshold (thresh);
        compressor.setRatio (ratio);
        compressor.setAttack (attack);
        compressor.setRelease (release);
    }

    lastCompThresh = thresh;
    lastCompRatio = ratio;
    lastCompAttack = attack;
    lastCompRelease = release;
}

//==============================================================================
void QuenfieldAudioProcessor::processDeEsser (juce::AudioBuffer<float>& buffer)
{
    const int n = juce::jmin (buffer.getNumChannels(), 2);

    if (n == 0)
        return;

    const float amount = value (ID::deEssAmountIndex);

    if (amount <= amountFloor)
        return;

    const float slope = amount / 100.0f * deEssScale;
    const float invN = 1.0f / (float) n;
    const int numSamples = buffer.getNumSamples();

    // The detector's high-passed copy is made a chunk at a time on the stack: the audio itself
    // is only scaled.
    float detected[2][chunkSize];

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int len = juce::jmin (chunkSize, numSamples - start);

        for (int j = 0; j < n; ++j)
        {
            std::copy_n (buffer.getReadPointer (j, start), len, detected[j]);
            float* channels[] = { detected[j] };
            juce::dsp::AudioBlock<float> detectorBlock (channels, 1, (size_t) len);
            deEssDetectorFilters[(size_t) j].process (juce::dsp::ProcessContextReplacing<float> (detectorBlock));
        }

        float* out[2] = { buffer.getWritePointer (0, start), n > 1 ? buffer.getWritePointer (1, start) : nullptr };

        for (int i = 0; i < len; ++i)
        {
            float s = std::abs (detected[0][i]);

            if (n > 1)
                s += std::abs (detected[1][i]);

            s *= invN;

            const float k = s > deEssEnvelope ? deEssAttackCoeff : deEssReleaseCoeff;
            deEssEnvelope = (1.0f - k) * s + k * deEssEnvelope;

            const float excess = juce::jmax (deEssEnvelope - deEssThreshold, 0.0f);
            const float g = juce::jlimit (deEssGainFloor, 1.0f, 1.0f / (1.0f + excess * slope));

            for (int j = 0; j < n; ++j)
                out[j][i] *= g;
        }
    }
}

void QuenfieldAudioProcessor::processSaturation (juce::AudioBuffer<float>& buffer)
{
    const float driveDb = value (ID::satDriveIndex);
    const float mixPercent = value (ID::satMixIndex);

    if (driveDb <= amountFloor || mixPercent <= amountFloor)
        return;

    const float d = dbToGain (driveDb);
    const float m = mixPercent / 100.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* x = buffer.getWritePointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            x[i] = x[i] + m * (std::tanh (d * x[i]) - x[i]);
    }
}

//==============================================================================
void QuenfieldAudioProcessor::prepareWidthDelay()
{
    widthDelayLength = juce::jmax (1, (int) std::round (currentSampleRate * widthDelaySeconds));
    widthDelayBuffer.assign ((size_t) widthDelayLength, 0.0f);
    widthDelayWritePos = 0;
}

void QuenfieldAudioProcessor::processWidth (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const int numSamples = buffer.getNumSamples();
    const float w = value (ID::widthIndex);

    if (w <= 100.0f)
    {
        const float d = w / 100.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            const float mid = (left[i] + right[i]) * 0.5f;
            const float side = (left[i] - right[i]) * 0.5f * d;
            left[i] = mid + side;
            right[i] = mid - side;
        }

        return;
    }

    // Preparation sizes the ring; without it there is nothing to read from.
    if (widthDelayLength <= 0 || (int) widthDelayBuffer.size() < widthDelayLength)
        return;

    const float e = juce::jlimit (0.0f, 1.0f, (w - 100.0f) / 100.0f);
    const float k = wideningDepth * e;
    const float g = 1.0f - wideningCompensation * e;
    auto* ring = widthDelayBuffer.data();

    for (int i = 0; i < numSamples; ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        const float old = ring[widthDelayWritePos];
        ring[widthDelayWritePos] = mid;

        if (++widthDelayWritePos >= widthDelayLength)
            widthDelayWritePos = 0;

        const float d = (mid - old) * k;
        left[i] = (left[i] + d) * g;
        right[i] = (right[i] - d) * g;
    }
}

void QuenfieldAudioProcessor::updateReverb()
{
    const float size = value (ID::reverbSizeIndex);
    const float damping = value (ID::reverbDampingIndex);
    const float mix = value (ID::reverbMixIndex);

    if (! (moved (size, lastReverbSize) || moved (damping, lastReverbDamping) || moved (mix, lastReverbMix)))
        return;

    const float f = juce::jlimit (0.0f, 1.0f, mix / 100.0f);

    reverbParams.roomSize = juce::jlimit (0.0f, 1.0f, size / 100.0f);
    reverbParams.damping = juce::jlimit (0.0f, 1.0f, damping / 100.0f);
    reverbParams.width = 1.0f;
    reverbParams.wetLevel = reverbWetScale * f;
    reverbParams.dryLevel = 1.0f - reverbDryScale * f;
    reverb.setParameters (reverbParams);

    lastReverbSize = size;
    lastReverbDamping = damping;
    lastReverbMix = mix;
}

void QuenfieldAudioProcessor::processReverb (juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();

    if (channels != 1 && channels != 2)
        return;

    juce::dsp::AudioBlock<float> block (buffer);
    reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
}

//==============================================================================
void QuenfieldAudioProcessor::updatePeakLevels (const juce::AudioBuffer<float>& buffer,
                                                std::atomic<float>& levelL, std::atomic<float>& levelR)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    const float peakL = numChannels > 0 ? buffer.getMagnitude (0, 0, numSamples) : 0.0f;
    const float peakR = numChannels > 1 ? buffer.getMagnitude (1, 0, numSamples) : peakL;

    updateLevel (levelL, peakL);
    updateLevel (levelR, peakR);
}

void QuenfieldAudioProcessor::updateLevel (std::atomic<float>& level, float peak)
{
    const float current = level.load();
    level.store (peak > current ? current + (peak - current) * meterRise : current * meterDecay);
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
    for (size_t i = 0; i < ParameterIDs::all.size(); ++i)
    {
        if (! tree.getChildWithProperty ("id", ParameterIDs::all[i]).isValid())
        {
            juce::ValueTree param ("PARAM");
            param.setProperty ("id", ParameterIDs::all[i], nullptr);
            param.setProperty ("value", rawValues[i]->load(), nullptr);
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
    const float inputGain = getParameterValue (ParameterIDs::inputGain);
    const float outputGain = getParameterValue (ParameterIDs::outputGain);

    applyParameterTree (std::move (tree));

    setParameterValue (ParameterIDs::inputGain, inputGain);
    setParameterValue (ParameterIDs::outputGain, outputGain);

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
