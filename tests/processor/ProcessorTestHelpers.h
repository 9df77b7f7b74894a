#pragma once

#include "processor/QuenfieldAudioProcessor.h"
#include "dsp/ExactlyEqual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace testhelpers
{
// Sets a parameter in its own units, the way a host or a control would.
inline void setParam (QuenfieldAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

inline void setParams (QuenfieldAudioProcessor& p, std::initializer_list<std::pair<const char*, float>> values)
{
    for (const auto& [id, value] : values)
        setParam (p, id, value);
}

// Bypasses every section except the ones left on, so a test hears one stage.
inline void bypassSections (QuenfieldAudioProcessor& p, bool tone, bool comp, bool character, bool space)
{
    setParams (p, { { "toneBypass", tone ? 1.0f : 0.0f }, { "compBypass", comp ? 1.0f : 0.0f },
                    { "characterBypass", character ? 1.0f : 0.0f }, { "spaceBypass", space ? 1.0f : 0.0f } });
}

inline juce::AudioBuffer<float> makeSine (int channels, int samples, double sampleRate, double frequency,
                                          float amplitude, int startSample = 0)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency
                                                                 * (double) (startSample + i) / sampleRate));
    return buffer;
}

inline juce::AudioBuffer<float> makeConstant (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, samples);

    return buffer;
}

inline void process (QuenfieldAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

// Runs blocks of silence: the gain stages fade in from silence after the first preparation, and
// ramps and smoothing need a moment to settle.
inline void settle (QuenfieldAudioProcessor& p, int channels = 2, int blocks = 20)
{
    for (int i = 0; i < blocks; ++i)
    {
        juce::AudioBuffer<float> silence (channels, 512);
        silence.clear();
        process (p, silence);
    }
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (! exactlyEqual (a.getSample (ch, i), b.getSample (ch, i)))
                return false;

    return true;
}

// The current-preset record in a saved state's XML, as a host would find it.
inline void expectRecord (const juce::XmlElement* xml, const char* name, const char* isUser, const char* isModified)
{
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("uiCurrentPresetName"), name);
    EXPECT_EQ (xml->getStringAttribute ("uiCurrentPresetIsUser"), isUser);
    EXPECT_EQ (xml->getStringAttribute ("uiCurrentPresetModified"), isModified);
}
} // namespace testhelpers
