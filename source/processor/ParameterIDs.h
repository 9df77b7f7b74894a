/*
 * Gives each parameter a string ID whose text matches its constant's name, a position through the
 * Index enumerators, and a place in `all` at that same position, so that an index reaches its ID
 * as all[index].
 */
#pragma once

#include <array>

// The one vocabulary for the 25 parameters: processing, presets, the saved state and the editor
// all address a parameter by these IDs. The order is the order in which the host sees them.
namespace ParameterIDs
{
// Other code matches parameters on this text, so renaming it changes the key, not just the
// constant; each constant and its text are kept identical.
inline constexpr const char* inputGain       = "inputGain";
inline constexpr const char* outputGain      = "outputGain";
inline constexpr const char* toneBypass      = "toneBypass";
inline constexpr const char* hpfFreq         = "hpfFreq";
inline constexpr const char* lpfFreq         = "lpfFreq";
inline constexpr const char* lowGain         = "lowGain";
inline constexpr const char* midGain         = "midGain";
inline constexpr const char* highGain        = "highGain";
inline constexpr const char* airGain         = "airGain";
inline constexpr const char* compBypass      = "compBypass";
inline constexpr const char* compThresh      = "compThresh";
inline constexpr const char* compRatio       = "compRatio";
inline constexpr const char* compAttack      = "compAttack";
inline constexpr const char* compRelease     = "compRelease";
inline constexpr const char* compMakeup      = "compMakeup";
inline constexpr const char* characterBypass = "characterBypass";
inline constexpr const char* deEssFreq       = "deEssFreq";
inline constexpr const char* deEssAmount     = "deEssAmount";
inline constexpr const char* satDrive        = "satDrive";
inline constexpr const char* satMix          = "satMix";
inline constexpr const char* spaceBypass     = "spaceBypass";
inline constexpr const char* width           = "width";
inline constexpr const char* reverbSize      = "reverbSize";
inline constexpr const char* reverbDamping   = "reverbDamping";
inline constexpr const char* reverbMix       = "reverbMix";

// Index of each parameter in `all`, for code that keeps per-parameter tables.
enum Index
{
    // Enumerators count up from 0 in the order of `all`: inputGainIndex is 0, widthIndex is 21 and
    // reverbMixIndex is 24.
    inputGainIndex, outputGainIndex, toneBypassIndex, hpfFreqIndex, lpfFreqIndex, lowGainIndex,
    midGainIndex, highGainIndex, airGainIndex, compBypassIndex, compThreshIndex, compRatioIndex,
    compAttackIndex, compReleaseIndex, compMakeupIndex, characterBypassIndex, deEssFreqIndex,
    deEssAmountIndex, satDriveIndex, satMixIndex, spaceBypassIndex, widthIndex, reverbSizeIndex,
    reverbDampingIndex, reverbMixIndex,
    // count follows the last enumerator, so it equals the number of parameters (25) and sizes
    // `all`; a new parameter needs an enumerator here and an entry in `all` at the same position.
    count
};

// The IDs are listed in enumerator order, so all[widthIndex] is "width"; with count as the size,
// an entry left out would leave a null pointer at the end instead of failing to compile.
inline constexpr std::array<const char*, count> all {
    inputGain, outputGain, toneBypass, hpfFreq, lpfFreq, lowGain, midGain, highGain, airGain,
    compBypass, compThresh, compRatio, compAttack, compRelease, compMakeup, characterBypass,
    deEssFreq, deEssAmount, satDrive, satMix, spaceBypass, width, reverbSize, reverbDamping,
    reverbMix
};
} // namespace ParameterIDs
