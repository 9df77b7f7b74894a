// Today's signal chain as the processor ran it on the framework's classes, kept as the golden
// reference for the chain: only the parameter reads (from `values`) and the processor shell around
// it differ from the original.
#include "ReferenceChain.h"
#include "dsp/ExactlyEqual.h"

#include <algorithm>
#include <cmath>

namespace
{
using IIRArray = juce::dsp::IIR::ArrayCoefficients<float>;

// For example, a change from 2.0 to 2.0005 is ignored, while a change from 2.0 to 2.002 redesigns
// the filter.
constexpr float changeThreshold = 0.001f;

// Tone bands: fixed frequencies and Q (the shelves use 0.707, not 1/sqrt 2).
constexpr float lowShelfFrequency = 120.0f, lowShelfQ = 0.707f;
constexpr float midPeakFrequency = 2500.0f, midPeakQ = 0.9f;
constexpr float highShelfFrequency = 6500.0f, highShelfQ = 0.707f;
constexpr float airShelfFrequency = 12000.0f, airShelfQ = 0.707f;

// Character stage.
constexpr float amountFloor = 0.01f;
// Detector level above which gain reduction starts.
constexpr float deEssThreshold = 0.03f;
// Slope at full amount. The amount scales it linearly.
constexpr float deEssScale = 35.0f;
// Lowest gain the de-esser applies, about -9.1 dB.
constexpr float deEssGainFloor = 0.35f;
// Envelope times in seconds. updateFilters turns them into per-sample coefficients.
constexpr float deEssAttackSeconds = 0.0015f;
constexpr float deEssReleaseSeconds = 0.08f;

// Space stage.
constexpr double widthDelaySeconds = 0.012;
// Depth of the delayed-mid difference at full widening.
constexpr float wideningDepth = 0.35f;
// At full widening the output is scaled by 0.85.
constexpr float wideningCompensation = 0.15f;
// At 100% mix the wet level is 0.45 and the dry level 0.65.
constexpr float reverbWetScale = 0.45f;
constexpr float reverbDryScale = 0.35f;

// Metering ballistics, per block.
constexpr float meterRise = 0.55f;
// Per-block factor applied to a falling meter.
constexpr float meterDecay = 0.92f;

// Input and output gains ramp over 20 ms when they change.
constexpr double gainRampSeconds = 0.02;

// Filters are at most this fraction of the sample rate (see limitToNyquist).
constexpr double maxCornerFraction = 0.49;

// Scratch size for work done in chunks on the stack, so any block length is safe.
constexpr int chunkSize = 256;

bool moved (float value, float cached) noexcept
{
    // Strictly greater, so a change of exactly 0.001 does not count.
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
    // A biquad with b0 = 1, a0 = 1 and every other term zero passes audio unchanged.
    juce::dsp::IIR::Coefficients<float>::Ptr shared (
        new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));

    for (auto& filter : pair)
    {
        // Both filters hold the same pointer, so writing through one updates the other.
        filter.coefficients = shared;
        filter.reset();
    }
}

// Writes through the first filter's pointer only. Because initialisePair made both filters share
// one object, the second filter gets the same values.
template <size_t Num>
void assignPair (std::array<juce::dsp::IIR::Filter<float>, 2>& pair, const std::array<float, Num>& values)
{
    *pair[0].coefficients = values;
}

} // namespace

ReferenceChain::ReferenceChain()
{
    // Runs before any preparation, so the filters hold valid pass-through coefficients from the
    // start.
    for (auto* pair : { &hpfFilters, &lpfFilters, &lowShelfFilters, &midPeakFilters, &highShelfFilters,
                        &airShelfFilters, &deEssDetectorFilters })
        initialisePair (*pair);
}

void ReferenceChain::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;

    // The maximum block is at least one sample, even if a value of zero or less is announced.
    const juce::dsp::ProcessSpec stereoSpec { sampleRate, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock), 2 };
    inputGainStage.prepare (stereoSpec);
    outputGainStage.prepare (stereoSpec);
    reverb.prepare (stereoSpec);
    inputGainStage.setRampDurationSeconds (gainRampSeconds);
    outputGainStage.setRampDurationSeconds (gainRampSeconds);

    // Each compressor handles one channel.
    const juce::dsp::ProcessSpec monoSpec { sampleRate, stereoSpec.maximumBlockSize, 1 };
    for (auto& compressor : compressors)
        compressor.prepare (monoSpec);

    // Clears filter histories without touching their coefficients.
    for (auto* pair : { &hpfFilters, &lpfFilters, &lowShelfFilters, &midPeakFilters, &highShelfFilters,
                        &airShelfFilters, &deEssDetectorFilters })
        for (auto& filter : *pair)
            filter.reset();

    reverb.reset();

    // Sentinel values, so the update calls below redesign everything unless a parameter lies
    // within 0.001 of its sentinel.
    lastHpfFreq = lastLpfFreq = -1.0f;
    lastLowGain = lastMidGain = lastHighGain = lastAirGain = -1000.0f;
    lastDeEssFreq = -1.0f;
    lastCompThresh = lastCompRatio = lastCompAttack = lastCompRelease = 999.0f;
    lastReverbSize = lastReverbDamping = lastReverbMix = -1.0f;
    // Starts the de-esser envelope from silence.
    deEssEnvelope = 0.0f;

    // With the caches invalidated, these compute the filter designs, compressor settings and
    // reverb parameters from the current values before the first block.
    updateFilters();
    updateCompressors();
    updateReverb();

    // At 48 kHz the delay line is 576 samples long (12 ms).
    prepareWidthDelay();
}

void ReferenceChain::processBlock (juce::AudioBuffer<float>& buffer)
{
    // Denormals are flushed while the block is processed.
    juce::ScopedNoDenormals noDenormals;

    // Hosts may send empty blocks just to deliver parameter changes: there is nothing to process,
    // and the meters should not fall because of them.
    if (buffer.getNumSamples() == 0)
        return;

    // Parameter changes take effect at block boundaries: the updates run once, before any audio is
    // touched.
    updateFilters();
    updateCompressors();
    updateReverb();

    const bool toneBypassed = isOn (Parameters::toneBypass);
    const bool compBypassed = isOn (Parameters::compBypass);
    const bool characterBypassed = isOn (Parameters::characterBypass);
    const bool spaceBypassed = isOn (Parameters::spaceBypass);

    inputGainStage.setGainLinear (dbToGain (value (Parameters::inputGain)));

    // A bypassed compressor also drops its make-up gain.
    const float makeup = compBypassed ? 0.0f : value (Parameters::compMakeup);
    // Make-up gain is folded into the output stage. An output of 0 dB with 6 dB of make-up gives a
    // linear gain of about 2.
    outputGainStage.setGainLinear (dbToGain (value (Parameters::outputGain) + makeup));

    // The input meter reads after the input gain.
    applyGainStage (inputGainStage, buffer);
    updatePeakLevels (buffer, inputLevelL, inputLevelR);

    // Tone and compression work on at most the first two channels.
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
        // Character stage: de-essing first, then saturation on the result.
        processDeEsser (buffer);
        processSaturation (buffer);
    }

    if (! spaceBypassed)
    {
        // Space stage: width before reverb.
        processWidth (buffer);
        processReverb (buffer);
    }

    applyGainStage (outputGainStage, buffer);
    // The output meter reads after the output gain, so it includes make-up.
    updatePeakLevels (buffer, outputLevelL, outputLevelR);
}

void ReferenceChain::applyGainStage (juce::dsp::Gain<float>& stage, juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();

    // With no ramp in progress, a constant gain of exactly 1 is skipped, so unity gain leaves the
    // samples untouched.
    if (! stage.isSmoothing())
    {
        const float gain = stage.getGainLinear();

        if (! exactlyEqual (gain, 1.0f))
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gain, numSamples);

        return;
    }

    // The framework's ramp keeps its per-sample gains on the stack: chunk it, so that a host block
    // of any length cannot overflow the audio thread's stack.
    juce::dsp::AudioBlock<float> block (buffer);

    // A 1000-sample block runs as chunks of 256, 256, 256 and 232.
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        auto part = block.getSubBlock ((size_t) start, (size_t) juce::jmin (chunkSize, numSamples - start));
        stage.process (juce::dsp::ProcessContextReplacing<float> (part));
    }
}

//==============================================================================
float ReferenceChain::limitToNyquist (float frequency) const noexcept
{
    // At 8 kHz the cap is 3920 Hz, so the 6.5 kHz and 12 kHz shelves both sit at 3920 Hz there.
    return juce::jmin (frequency, (float) (currentSampleRate * maxCornerFraction));
}

void ReferenceChain::updateFilters()
{
    const float hpf = value (Parameters::hpfFreq);
    const float lpf = value (Parameters::lpfFreq);
    const float low = value (Parameters::lowGain);
    const float mid = value (Parameters::midGain);
    const float high = value (Parameters::highGain);
    const float air = value (Parameters::airGain);
    const float deEss = value (Parameters::deEssFreq);
    const double sr = currentSampleRate;

    // Recomputes a pair's shared coefficients in place, only when its parameter moved.
    auto refresh = [] (FilterPair& pair, float& cache, float newValue, auto design)
    {
        // The design lambda runs only on a change, so unchanged parameters cost nothing.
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
    // The de-esser detector is a second-order high-pass at the chosen frequency, capped like the
    // other filters.
    refresh (deEssDetectorFilters, lastDeEssFreq, deEss, [&] { return IIRArray::makeHighPass (sr, limitToNyquist (deEss)); });

    const float r = (float) currentSampleRate;
    // Recomputed every block from the current rate. At 48 kHz the attack spans 72 samples, giving
    // exp(-1/72), about 0.986.
    deEssAttackCoeff = std::exp (-1.0f / (deEssAttackSeconds * r));
    deEssReleaseCoeff = std::exp (-1.0f / (deEssReleaseSeconds * r));
}

void ReferenceChain::processTone (juce::dsp::AudioBlock<float>& block, int numChannels)
{
    // Each filter runs over the whole channel in turn; for a chain of independent filters this is
    // the same per-sample cascade, with the framework's unrolled second-order loop.
    for (int c = 0; c < numChannels; ++c)
    {
        auto channelBlock = block.getSingleChannelBlock ((size_t) c);
        const juce::dsp::ProcessContextReplacing<float> context (channelBlock);
        const auto i = (size_t) c;

        // Order: high-pass, low-pass, then the low shelf, mid peak, high shelf and air shelf.
        hpfFilters[i].process (context);
        lpfFilters[i].process (context);
        lowShelfFilters[i].process (context);
        midPeakFilters[i].process (context);
        highShelfFilters[i].process (context);
        airShelfFilters[i].process (context);
    }
}

//==============================================================================
void ReferenceChain::updateCompressors()
{
    const float thresh = value (Parameters::compThresh);
    const float ratio = value (Parameters::compRatio);
    const float attack = value (Parameters::compAttack);
    const float release = value (Parameters::compRelease);

    // If any one of the four moved, all four are set on both compressors. Otherwise nothing is
    // touched.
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
void ReferenceChain::processDeEsser (juce::AudioBuffer<float>& buffer)
{
    const int n = juce::jmin (buffer.getNumChannels(), 2);

    // A buffer with no channels leaves nothing to do.
    if (n == 0)
        return;

    const float amount = value (Parameters::deEssAmount);

    // At or below 0.01 the detector is not run, so the envelope keeps its last value.
    if (amount <= amountFloor)
        return;

    // The full amount of 100 gives a slope of 35, and 50 gives 17.5.
    const float slope = amount / 100.0f * deEssScale;
    // Averaging factor: 1 for mono, 0.5 for stereo.
    const float invN = 1.0f / (float) n;
    const int numSamples = buffer.getNumSamples();

    // The detector's high-passed copy is made a chunk at a time on the stack: the audio itself
    // is only scaled.
    float detected[2][chunkSize];

    // Chunks of 256 keep the detector scratch space bounded, whatever the block length.
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int len = juce::jmin (chunkSize, numSamples - start);

        for (int j = 0; j < n; ++j)
        {
            std::copy_n (buffer.getReadPointer (j, start), len, detected[j]);
            float* channels[] = { detected[j] };
            juce::dsp::AudioBlock<float> detectorBlock (channels, 1, (size_t) len);
            // The detector filters run on the copies and keep their own state across chunks and
            // blocks.
            deEssDetectorFilters[(size_t) j].process (juce::dsp::ProcessContextReplacing<float> (detectorBlock));
        }

        // For mono the second pointer is null, and it is never used because the loops stop at n.
        float* out[2] = { buffer.getWritePointer (0, start), n > 1 ? buffer.getWritePointer (1, start) : nullptr };

        for (int i = 0; i < len; ++i)
        {
            float s = std::abs (detected[0][i]);

            if (n > 1)
                s += std::abs (detected[1][i]);

            s *= invN;

            // A rising level uses the 1.5 ms attack, and a falling or equal one uses the 80 ms
            // release.
            const float k = s > deEssEnvelope ? deEssAttackCoeff : deEssReleaseCoeff;
            deEssEnvelope = (1.0f - k) * s + k * deEssEnvelope;

            const float excess = juce::jmax (deEssEnvelope - deEssThreshold, 0.0f);
            // At amount 100, an envelope of 0.1 gives an excess of 0.07 and 1 / (1 + 0.07 * 35) =
            // 0.29, which is raised to the 0.35 floor. An envelope of 0.04 gives 1 / 1.35, about
            // 0.74.
            const float g = juce::jlimit (deEssGainFloor, 1.0f, 1.0f / (1.0f + excess * slope));

            // One gain on every channel used, so the balance between channels is kept.
            for (int j = 0; j < n; ++j)
                out[j][i] *= g;
        }
    }
}

void ReferenceChain::processSaturation (juce::AudioBuffer<float>& buffer)
{
    const float driveDb = value (Parameters::satDrive);
    const float mixPercent = value (Parameters::satMix);

    // Either setting at or below 0.01 skips the stage.
    if (driveDb <= amountFloor || mixPercent <= amountFloor)
        return;

    const float d = dbToGain (driveDb);
    // Mix as a fraction: 50% gives 0.5.
    const float m = mixPercent / 100.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* x = buffer.getWritePointer (ch);

        // Crossfade between the dry sample x and tanh(d * x): m = 1 gives pure tanh, and m = 0
        // gives the dry sample. At 6 dB of drive, d is about 2. Unlike the earlier stages, this
        // one covers every channel of the buffer.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            x[i] = x[i] + m * (std::tanh (d * x[i]) - x[i]);
    }
}

//==============================================================================
void ReferenceChain::prepareWidthDelay()
{
    // 12 ms rounded to whole samples, with a minimum of one.
    widthDelayLength = juce::jmax (1, (int) std::round (currentSampleRate * widthDelaySeconds));
    widthDelayBuffer.assign ((size_t) widthDelayLength, 0.0f);
    widthDelayWritePos = 0;
}

void ReferenceChain::processWidth (juce::AudioBuffer<float>& buffer)
{
    // Width needs a left and right pair, so mono passes through.
    if (buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const int numSamples = buffer.getNumSamples();
    const float w = value (Parameters::width);

    if (w <= 100.0f)
    {
        // Mid/side scaling: w = 0 collapses both channels to the mid, and w = 100 gives back the
        // input.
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

    // Widening above 100: w = 150 gives e = 0.5, k = 0.175 and g = 0.925. Values above 200 are
    // held at e = 1.
    const float e = juce::jlimit (0.0f, 1.0f, (w - 100.0f) / 100.0f);
    const float k = wideningDepth * e;
    const float g = 1.0f - wideningCompensation * e;
    auto* ring = widthDelayBuffer.data();

    for (int i = 0; i < numSamples; ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        // The sample is read before it is overwritten, so it was written widthDelayLength samples
        // ago.
        const float old = ring[widthDelayWritePos];
        ring[widthDelayWritePos] = mid;

        if (++widthDelayWritePos >= widthDelayLength)
            widthDelayWritePos = 0;

        // The change in mid over the delay is added to the left and taken from the right, then
        // both are scaled down by g.
        const float d = (mid - old) * k;
        left[i] = (left[i] + d) * g;
        right[i] = (right[i] - d) * g;
    }
}

void ReferenceChain::updateReverb()
{
    const float size = value (Parameters::reverbSize);
    const float damping = value (Parameters::reverbDamping);
    const float mix = value (Parameters::reverbMix);

    // Reverb parameters are set only when one of the three has moved by more than 0.001.
    if (! (moved (size, lastReverbSize) || moved (damping, lastReverbDamping) || moved (mix, lastReverbMix)))
        return;

    const float f = juce::jlimit (0.0f, 1.0f, mix / 100.0f);

    reverbParams.roomSize = juce::jlimit (0.0f, 1.0f, size / 100.0f);
    reverbParams.damping = juce::jlimit (0.0f, 1.0f, damping / 100.0f);
    reverbParams.width = 1.0f;
    // A mix of 60% gives f = 0.6, a wet level of 0.27 and a dry level of 0.79.
    reverbParams.wetLevel = reverbWetScale * f;
    reverbParams.dryLevel = 1.0f - reverbDryScale * f;
    reverb.setParameters (reverbParams);

    lastReverbSize = size;
    lastReverbDamping = damping;
    lastReverbMix = mix;
}

void ReferenceChain::processReverb (juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();

    // Any other channel count skips the reverb.
    if (channels != 1 && channels != 2)
        return;

    juce::dsp::AudioBlock<float> block (buffer);
    reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
}

//==============================================================================
void ReferenceChain::updatePeakLevels (const juce::AudioBuffer<float>& buffer,
                                                std::atomic<float>& levelL, std::atomic<float>& levelR)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    const float peakL = numChannels > 0 ? buffer.getMagnitude (0, 0, numSamples) : 0.0f;
    // A mono buffer shows its one level on both meters.
    const float peakR = numChannels > 1 ? buffer.getMagnitude (1, 0, numSamples) : peakL;

    updateLevel (levelL, peakL);
    updateLevel (levelR, peakR);
}

void ReferenceChain::updateLevel (std::atomic<float>& level, float peak)
{
    const float current = level.load();
    // A rising meter moves 55% of the way to the new peak, and a falling one shrinks by 8% per
    // block regardless of the peak. From 0.2, a peak of 0.6 gives 0.42 and a peak of 0.1 gives
    // 0.184.
    level.store (peak > current ? current + (peak - current) * meterRise : current * meterDecay);
}

