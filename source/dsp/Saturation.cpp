/*
 * Keeps the drive and mix from the settings, and hands each channel to TanhSaturator with the
 * drive as a linear gain and the mix as a 0–1 fraction.
 */
#include "Saturation.h"

#include "ExactlyEqual.h"
#include "StageHelpers.h"
#include "TanhSaturator.h"

namespace
{
constexpr float amountFloor = 0.01f;
} // namespace

void Saturation::update (const ChainSettings& s) noexcept
{
    // The gain is recomputed only when the dB value changes exactly.
    if (! exactlyEqual (s.satDrive, driveDecibels))
        driveGain = StageHelpers::decibelsToGain (s.satDrive);

    driveDecibels = s.satDrive;
    mixPercent = s.satMix;
}

void Saturation::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // A drive of 0 dB or below, or a mix at or below 0.01, skips the block entirely.
    if (driveDecibels <= amountFloor || mixPercent <= amountFloor)
        return;

    const float d = driveGain;
    const float m = mixPercent / 100.0f;
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        TanhSaturator::process (block.getChannelPointer (ch), (int) block.getNumSamples(), d, m);
}
