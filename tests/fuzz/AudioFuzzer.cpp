// Plays arbitrary audio through processBlock, as a host would: the bytes choose the sample rate,
// the layout, the block sizes, every parameter and its automation between blocks (the section
// bypasses included) and the audio, bad values among it. After every block the output must be
// finite and within what the settings can make of the loudest input the chain lets in.
#include "FuzzProcessor.h"
#include "dsp/InputGuard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace
{
// Hands out the input's bytes; past the end, zeros.
struct Bytes
{
    const uint8_t* data;
    size_t size, used = 0;

    bool empty() const noexcept  { return used >= size; }
    uint8_t next() noexcept      { return used < size ? data[used++] : 0; }

    float nextFloat() noexcept
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= (uint32_t) next() << (8 * i);

        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }
};

constexpr std::array<double, 13> sampleRates { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0,
                                               88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };

constexpr int maxBlockSizes[] { 1, 16, 64, 128, 256, 441, 512, 1024, 2048, 4096 };

constexpr float bound = InputGuard::bound;

// Values that break arithmetic, and the edges around the chain's bound.
const std::array<float, 20> specials {
    std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 3.0e38f, -3.0e38f, 1.0e19f,
    bound, -bound, std::nextafter (bound, 2.0f * bound), std::nextafter (bound, 0.0f),
    std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::min() / 2.0f, 1.0f, -1.0f, 0.0f, -0.0f
};

float special (uint8_t b) noexcept  { return specials[b % specials.size()]; }

enum class Signal { silence, square, noise, constant, squareAtBound, raw, noiseWithSpecials, numSignals };

// One channel of a block. `phase` keeps squares and noise running across blocks.
void fill (float* out, int n, Signal kind, uint8_t a, uint8_t b, Bytes& bytes, uint32_t& phase)
{
    const float level = (float) (a + 1) / 256.0f;

    for (int i = 0; i < n; ++i)
    {
        ++phase;
        const int period = 2 + b;
        const float squareSign = (phase % (uint32_t) period) < (uint32_t) period / 2 ? 1.0f : -1.0f;
        const uint32_t hash = phase * 2654435761u;
        const float noise = (float) (hash >> 8) / 8388608.0f - 1.0f;

        switch (kind)
        {
            case Signal::silence:           out[i] = 0.0f; break;
            case Signal::square:            out[i] = squareSign; break;
            case Signal::noise:             out[i] = level * noise; break;
            case Signal::constant:          out[i] = special (a); break;
            case Signal::squareAtBound:     out[i] = squareSign * bound; break;
            case Signal::raw:               out[i] = i < 64 ? bytes.nextFloat() : out[i % 64]; break;
            case Signal::noiseWithSpecials: out[i] = (hash >> 24) < (uint32_t) (b / 16) ? special (a + (uint8_t) (hash >> 16)) : noise; break;
            case Signal::numSignals:        break;
        }
    }
}

// The largest factor by which each part of the chain can raise a peak, with this block's
// settings. The tone bands each lift at most by their gain times a small overshoot; the
// compressor and de-esser only turn down; saturation adds at most 1 (tanh); widening adds at
// most 70 percent; the reverb's dry path doubles at most, and its wet path is bounded by the sum
// of its combs' and allpasses' impulse responses (8 combs of feedback up to 0.98 summed at a
// gain of 0.015 per channel, then 4 allpasses of gain at most 3: under 1000).
struct Factors
{
    float input = 0, tone = 0, saturation = 0, width = 0, reverb = 0, output = 0;

    static Factors of (const ChainSettings& s)
    {
        auto gain = [] (float db) { return juce::Decibels::decibelsToGain (db); };

        Factors f;
        f.input = gain (s.inputGain);
        f.output = gain (s.outputGain + (s.compBypass ? 0.0f : s.compMakeup));

        f.tone = 1.0f;
        if (! s.toneBypass)
        {
            f.tone = 4.0f; // the high- and low-pass
            for (float band : { s.lowGain, s.midGain, s.highGain, s.airGain })
                f.tone *= 2.0f * std::max (1.0f, gain (band));
        }

        f.saturation = s.characterBypass ? 0.0f : 1.0f;
        f.width = ! s.spaceBypass && s.width > 100.0f ? 1.7f : 1.0f;
        f.reverb = s.spaceBypass ? 1.0f : 2.0f + 1000.0f * 1.35f * s.reverbMix / 100.0f;
        return f;
    }

    // The state carries what earlier settings let in: keep the largest of each.
    void takeLargest (const Factors& o)
    {
        input = std::max (input, o.input);
        tone = std::max (tone, o.tone);
        saturation = std::max (saturation, o.saturation);
        width = std::max (width, o.width);
        reverb = std::max (reverb, o.reverb);
        output = std::max (output, o.output);
    }

    // Twice the largest peak these factors allow, for the approximations of pow and tanh.
    float peakBound() const
    {
        return 2.0f * ((bound * input * tone + saturation) * width * reverb * output);
    }
};

void setParameter (QuenfieldAudioProcessor& p, uint8_t index, uint8_t value)
{
    const auto& row = Parameters::table[(size_t) index % Parameters::table.size()];
    p.setParameterValue (row.id, row.isSwitch ? (value >= 128 ? 1.0f : 0.0f)
                                              : row.start + (row.end - row.start) * (float) value / 255.0f);
}

// The settings the processor's next block reads, from the parameters' own atomics.
ChainSettings settingsOf (QuenfieldAudioProcessor& p)
{
    static const auto raw = [&p]
    {
        std::array<std::atomic<float>*, Parameters::count> r {};
        for (const auto& row : Parameters::table)
            r[(size_t) row.index] = p.apvts.getRawParameterValue (row.id);
        return r;
    }();

    return Parameters::toChainSettings ([] (Parameters::Index i) { return raw[(size_t) i]->load(); });
}

void processOnce (QuenfieldAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzing::processor();
    Bytes bytes { data, size };

    const double sampleRate = sampleRates[bytes.next() % sampleRates.size()];
    const int maxBlock = maxBlockSizes[bytes.next() % std::size (maxBlockSizes)];
    const int channels = bytes.next() % 2 == 0 ? 2 : 1;

    p.releaseResources();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    if (! p.setBusesLayout ({ { set }, { set } }))
        fuzzing::fail ("a mono or stereo layout was refused");

    for (size_t i = 0; i < Parameters::table.size(); ++i)
        setParameter (p, (uint8_t) i, bytes.next());

    // Every input starts alike: cleared state, and the gains already at this input's first
    // settings (the chain ramps its gains from where the last input left them).
    p.prepareToPlay (sampleRate, maxBlock);
    juce::AudioBuffer<float> buffer (channels, maxBlock);
    buffer.clear();
    buffer.setSize (channels, 1, false, false, true);
    processOnce (p, buffer);
    p.prepareToPlay (sampleRate, maxBlock);

    auto largest = Factors::of (settingsOf (p));
    uint32_t phase[2] { 0, 12345 };
    int64_t played = 0;

    // Enough for a few seconds of reverb tail at 48 kHz, few enough to keep each input quick.
    while (! bytes.empty() && played < 200000)
    {
        const uint8_t op = bytes.next();

        for (int k = 0; k < (op & 3); ++k)
        {
            const uint8_t index = bytes.next();
            setParameter (p, index, bytes.next());
        }

        const uint8_t lengthCode = bytes.next();
        const int length = lengthCode < 128 ? 1 + (lengthCode % 8) * maxBlock / 8 + lengthCode / 8
                                            : maxBlock * (lengthCode - 127) / 128;
        const int n = juce::jlimit (1, maxBlock, length);
        buffer.setSize (channels, n, false, false, true);

        // A repeat count stretches one signal over many blocks, for tails and stuck states.
        const int repeats = (op >> 2) & 7;
        const auto kind = (Signal) (((op >> 5) & 7) % (int) Signal::numSignals);
        const uint8_t a = bytes.next(), b = bytes.next();

        for (int r = 0; r <= repeats; ++r)
        {
            for (int ch = 0; ch < channels; ++ch)
                fill (buffer.getWritePointer (ch), n, ch == 0 || (b & 1) ? kind : Signal::noise, a, b, bytes, phase[ch]);

            largest.takeLargest (Factors::of (settingsOf (p)));
            processOnce (p, buffer);
            played += n;

            const float limit = largest.peakBound();

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const float y = buffer.getSample (ch, i);

                    if (! std::isfinite (y))
                        fuzzing::fail ("the chain produced a non-finite sample");

                    if (std::abs (y) > limit)
                        fuzzing::fail ("the output is louder than the settings allow");
                }

            for (const auto* level : { &p.inputLevelL, &p.inputLevelR, &p.outputLevelL, &p.outputLevelR })
                if (! std::isfinite (level->load()))
                    fuzzing::fail ("a level meter holds a non-finite value");
        }
    }

    return 0;
}
