#pragma once

// Two of the framework's compressors (juce::dsp::Compressor, each prepared for one channel):
// a peak detector with attack and release (its ballistics filter) and the gain law
// (e / t)^(1 / ratio - 1) above the threshold t. The detectors run with the framework's exact
// arithmetic; the gain law is evaluated four samples at a time, within a few units in the last
// place of the framework's std::pow. On a mono block only the first detector runs.
class VectorCompressorPair
{
public:
    VectorCompressorPair() noexcept;

    // Takes the rate for the time constants and clears both detectors.
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    void setThreshold (float decibels) noexcept;
    void setRatio (float ratio) noexcept;
    void setAttack (float milliseconds) noexcept;
    void setRelease (float milliseconds) noexcept;

    // numChannels is 1 or 2; any further channel is not touched.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    // The largest gain reduction of the last processed block on a channel, in dB (0 or more); on a
    // mono block both channels report channel 0's.
    float getReductionDecibels (int channel) const noexcept  { return reduction[channel > 0 ? 1 : 0]; }

private:
    friend class DynamicsPass;

    // The gain law works on chunks of this many samples of one channel: enough independent
    // evaluations to keep the processor busy.
    static constexpr int chunkSize = 32;

    void update() noexcept;
    // samples[c][i] *= gain (env[c][i]) for n samples (a multiple of 8, at most chunkSize) of each
    // of `channels` channels.
    void applyGainLaw (const float* const* env, float* const* samples, int channels, int n, bool wide) const noexcept;
    float timeConstant (float milliseconds) const noexcept;
    float reductionAt (float detectorValue) const noexcept;

    double sampleRate = 44100.0, expFactor = 0.0;
    float thresholdDb = 0.0f, ratio = 1.0f, attackMs = 1.0f, releaseMs = 100.0f;
    float threshold = 1.0f, thresholdInverse = 1.0f, ratioInverse = 1.0f;
    float attackCte = 0.0f, releaseCte = 0.0f;
    float detector[2] {};
    float reduction[2] {};
};
