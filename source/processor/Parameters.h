#pragma once

#include "dsp/ChainSettings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

// Every fact about the parameters, in one table: processing, presets, the saved state, the
// editor and the renderer all address a parameter through it, and the parameter layout the host
// sees is built from it.
namespace Parameters
{
// The order in which the host sees and indexes the parameters.
enum Index
{
    inputGain, outputGain,
    toneBypass, hpfFreq, lpfFreq, lowGain, midGain, highGain, airGain,
    compBypass, compThresh, compRatio, compAttack, compRelease, compMakeup,
    characterBypass, deEssFreq, deEssAmount, satDrive, satMix,
    spaceBypass, width, reverbSize, reverbDamping, reverbMix,
    count
};

// The panel's section boxes, in the order the signal passes them.
enum class Section { input, tone, compression, character, space, output };

// How a read-out writes a value: "+6.5 dB", "3.0 : 1", "10 ms", "80 Hz", "35 %".
enum class ValueText { none, decibels, ratio, milliseconds, hertz, percent };

struct Info
{
    Index index;
    const char* id;
    const char* name;               // what the host shows
    Section section;
    bool isSwitch;                  // range 0 to 1; on (its section bypassed) from 0.5 up
    float start, end, step, skew, defaultValue;
    const char* unit;               // the unit the chain reads the value in; the host is shown none
    const char* caption;            // the knob's caption on the panel; nullptr: no knob
    ValueText valueText;            // the knob's read-out
    float ChainSettings::* value;   // where the chain reads a continuous value
    bool ChainSettings::* flag;     // where the chain reads a switch
};

namespace detail
{
constexpr Info knob (Index index, const char* id, const char* name, Section section, float start, float end,
                     float skew, float defaultValue, const char* unit, const char* caption, ValueText text,
                     float ChainSettings::* value)
{
    return { index, id, name, section, false, start, end, 0.01f, skew, defaultValue, unit, caption, text, value, nullptr };
}

constexpr Info bypass (Index index, const char* id, const char* name, Section section, bool ChainSettings::* flag)
{
    return { index, id, name, section, true, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, "", nullptr, ValueText::none, nullptr, flag };
}

using S = Section;
using T = ValueText;
using C = ChainSettings;

// A skew below 1 gives the lower part of the range most of the knob's travel.
//              index            ID                name                  section         start    end       skew   default   unit  caption     read-out
inline constexpr std::array<Info, count> rows { {
    knob   (inputGain,       "inputGain",      "Input Gain",         S::input,       -48.0f,  48.0f,    1.0f,  0.0f,     "dB", "Input",    T::decibels,    &C::inputGain),
    knob   (outputGain,      "outputGain",     "Output Gain",        S::output,      -48.0f,  48.0f,    1.0f,  0.0f,     "dB", "Output",   T::decibels,    &C::outputGain),
    bypass (toneBypass,      "toneBypass",     "Tone Bypass",        S::tone,                                                                              &C::toneBypass),
    knob   (hpfFreq,         "hpfFreq",        "HPF",                S::tone,        20.0f,   500.0f,   0.35f, 80.0f,    "Hz", "HPF",      T::hertz,       &C::hpfFreq),
    knob   (lpfFreq,         "lpfFreq",        "LPF",                S::tone,        4000.0f, 20000.0f, 0.35f, 20000.0f, "Hz", "LPF",      T::hertz,       &C::lpfFreq),
    knob   (lowGain,         "lowGain",        "Low",                S::tone,        -18.0f,  18.0f,    1.0f,  0.0f,     "dB", "Low",      T::decibels,    &C::lowGain),
    knob   (midGain,         "midGain",        "Mid",                S::tone,        -18.0f,  18.0f,    1.0f,  0.0f,     "dB", "Mid",      T::decibels,    &C::midGain),
    knob   (highGain,        "highGain",       "High",               S::tone,        -18.0f,  18.0f,    1.0f,  0.0f,     "dB", "High",     T::decibels,    &C::highGain),
    knob   (airGain,         "airGain",        "Air",                S::tone,        -18.0f,  18.0f,    1.0f,  0.0f,     "dB", "Air",      T::decibels,    &C::airGain),
    bypass (compBypass,      "compBypass",     "Compression Bypass", S::compression,                                                                       &C::compBypass),
    knob   (compThresh,      "compThresh",     "Comp Threshold",     S::compression, -60.0f,  0.0f,     1.0f,  -18.0f,   "dB", "Threshold", T::decibels,    &C::compThresh),
    knob   (compRatio,       "compRatio",      "Comp Ratio",         S::compression, 1.0f,    20.0f,    1.0f,  3.0f,     ":1", "Ratio",    T::ratio,       &C::compRatio),
    knob   (compAttack,      "compAttack",     "Comp Attack",        S::compression, 0.1f,    100.0f,   0.35f, 10.0f,    "ms", "Attack",   T::milliseconds, &C::compAttack),
    knob   (compRelease,     "compRelease",    "Comp Release",       S::compression, 5.0f,    500.0f,   0.35f, 80.0f,    "ms", "Release",  T::milliseconds, &C::compRelease),
    knob   (compMakeup,      "compMakeup",     "Comp Makeup",        S::compression, 0.0f,    24.0f,    1.0f,  0.0f,     "dB", "Makeup",   T::decibels,    &C::compMakeup),
    bypass (characterBypass, "characterBypass", "Character Bypass",   S::character,                                                                         &C::characterBypass),
    knob   (deEssFreq,       "deEssFreq",      "De-Esser Freq",      S::character,   3000.0f, 10000.0f, 0.35f, 6000.0f,  "Hz", "Freq",     T::hertz,       &C::deEssFreq),
    knob   (deEssAmount,     "deEssAmount",    "De-Esser Amount",    S::character,   0.0f,    100.0f,   1.0f,  20.0f,    "%",  "Amount",   T::percent,     &C::deEssAmount),
    knob   (satDrive,        "satDrive",       "Saturation Drive",   S::character,   0.0f,    24.0f,    1.0f,  0.0f,     "dB", "Drive",    T::decibels,    &C::satDrive),
    knob   (satMix,          "satMix",         "Saturation Mix",     S::character,   0.0f,    100.0f,   1.0f,  0.0f,     "%",  "Mix",      T::percent,     &C::satMix),
    bypass (spaceBypass,     "spaceBypass",    "Space Bypass",       S::space,                                                                             &C::spaceBypass),
    knob   (width,           "width",          "Width",              S::space,       0.0f,    200.0f,   1.0f,  100.0f,   "%",  "Width",    T::percent,     &C::width),
    knob   (reverbSize,      "reverbSize",     "Reverb Size",        S::space,       0.0f,    100.0f,   1.0f,  18.0f,    "%",  "Size",     T::percent,     &C::reverbSize),
    knob   (reverbDamping,   "reverbDamping",  "Reverb Damping",     S::space,       0.0f,    100.0f,   1.0f,  35.0f,    "%",  "Damp",     T::percent,     &C::reverbDamping),
    knob   (reverbMix,       "reverbMix",      "Reverb Mix",         S::space,       0.0f,    100.0f,   1.0f,  0.0f,     "%",  "Mix",      T::percent,     &C::reverbMix),
} };

constexpr bool rowsAreInIndexOrder()
{
    for (size_t i = 0; i < rows.size(); ++i)
        if ((size_t) rows[i].index != i || (rows[i].value == nullptr) == (rows[i].flag == nullptr))
            return false;

    return true;
}
} // namespace detail

inline constexpr const std::array<Info, count>& table = detail::rows;

static_assert (detail::rowsAreInIndexOrder(), "each row sits at its index and feeds one setting of the chain");

constexpr const Info& info (Index index) noexcept  { return table[(size_t) index]; }
constexpr const char* id (Index index) noexcept     { return table[(size_t) index].id; }

// The row of a parameter ID; nullptr for an ID that no parameter has.
const Info* find (const juce::String& parameterID) noexcept;

// "Input", "Tone", "Compression", "Character", "Space", "Output".
const char* sectionName (Section section) noexcept;

// One block's settings from the current values, each read once through `valueOf (Index)`.
template <typename ValueOf>
ChainSettings toChainSettings (ValueOf&& valueOf)
{
    ChainSettings settings;

    for (const auto& row : table)
    {
        const float v = valueOf (row.index);

        if (row.isSwitch)
            settings.*row.flag = v >= 0.5f;
        else
            settings.*row.value = v;
    }

    return settings;
}

// Every parameter at its default.
ChainSettings defaultSettings();
} // namespace Parameters
