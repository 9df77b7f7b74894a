#include "VocalChain.h"

#include "InputGuard.h"
#include "DynamicsPass.h"

void VocalChain::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;

    // The framework's classes size nothing by the channel count here.
    const juce::dsp::ProcessSpec spec { newSampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 };

    inputGain.prepare (spec);
    outputGain.prepare (spec);
    tone.prepare (spec);
    compressors.prepare (spec);
    deEsser.prepare (spec);
    saturation.prepare (spec);
    width.prepare (spec);
    reverb.prepare (spec);
}

void VocalChain::reset() noexcept
{
    inputGain.reset();
    outputGain.reset();
    tone.reset();
    compressors.reset();
    deEsser.reset();
    saturation.reset();
    width.reset();
    reverb.reset();
}

void VocalChain::process (const juce::dsp::AudioBlock<float>& block, const ChainSettings& s)
{
    juce::ScopedNoDenormals noDenormals;

    if (block.getNumSamples() == 0)
        return;

    // Settings reach the stages at the block boundary, also those of bypassed sections, so that
    // a section switched back on uses the current settings at once.
    tone.update (s);
    deEsser.update (s);
    compressors.update (s);
    reverb.update (s);
    saturation.update (s);
    width.update (s);

    inputGain.setTargetDecibels (s.inputGain);

    // A bypassed compressor also drops its make-up gain.
    outputGain.setTargetDecibels (s.outputGain + (s.compBypass ? 0.0f : s.compMakeup));

    // Before anything that keeps state: no NaN, infinity or absurd level gets in.
    InputGuard::process (block);

    inputGain.process (block);
    inputMeter.measure (block);

    if (! s.toneBypass)
        tone.process (block);

    reduction = {};

    // Compression and de-esser in one pass where both run on a stereo block: the same results,
    // with their chains of dependent steps overlapped.
    if (! s.compBypass && ! s.characterBypass && block.getNumChannels() >= 2 && deEsser.startBlock (2))
    {
        DynamicsPass::process (compressors.getKernel(), deEsser.getKernel(), block.getChannelPointer (0),
                               block.getChannelPointer (1), (int) block.getNumSamples(), deEsser.getAmount());
        reduction = { compressors.getReductionDecibels (0), compressors.getReductionDecibels (1), deEsser.getReductionDecibels() };
        saturation.process (block);
    }
    else
    {
        if (! s.compBypass)
        {
            compressors.process (block);
            reduction.compressorLeft = compressors.getReductionDecibels (0);
            reduction.compressorRight = compressors.getReductionDecibels (1);
        }

        if (! s.characterBypass)
        {
            deEsser.process (block);
            reduction.deEsser = deEsser.getReductionDecibels();
            saturation.process (block);
        }
    }

    if (! s.spaceBypass)
    {
        width.process (block);
        reverb.process (block);
    }

    outputGain.process (block);
    outputMeter.measure (block);
}

VocalChain::Levels VocalChain::getLevels() const noexcept
{
    return { inputMeter.getLeft(), inputMeter.getRight(), outputMeter.getLeft(), outputMeter.getRight() };
}
