// The de-esser on its own: where it listens, how far it turns down, and when it does nothing.
#include <gtest/gtest.h>

#include <complex>

#include "dsp/DeEsser.h"
#include "processor/Parameters.h"
#include "../processor/ProcessorTestHelpers.h"

using testhelpers::identical;
using testhelpers::makeSine;

namespace
{
// Each test gets a stage prepared for 48 kHz stereo with blocks of up to 4800 samples, that is 100
// ms, which is the longest buffer the single-run tests below pass in.
struct DeEsserFixture : testing::Test
{
    void SetUp() override  { deEsser.prepare ({ 48000.0, 4800, 2 }); }

    // Sets only the amount and detector frequency on top of the defaults, pushes them with update
    // and then processes the whole buffer as one block, so update always comes before process.
    void run (juce::AudioBuffer<float>& buffer, float amount, float frequency = 6000.0f)
    {
        settings.deEssAmount = amount;
        settings.deEssFreq = frequency;
        deEsser.update (settings);
        deEsser.process (juce::dsp::AudioBlock<float> (buffer));
    }

    ChainSettings settings = Parameters::defaultSettings();
    DeEsser deEsser;
};

// Lowest ratio of output to input on one channel from sample `from` on, which is the deepest gain
// the stage applied there. Inputs within 1e-3 of zero are skipped, because dividing by them gives
// meaningless ratios near zero crossings. If no sample qualifies, the result stays 1.
float smallestGain (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int channel, int from = 0)
{
    float smallest = 1.0f;

    for (int i = from; i < in.getNumSamples(); ++i)
        if (std::abs (in.getSample (channel, i)) > 1e-3f)
            smallest = juce::jmin (smallest, out.getSample (channel, i) / in.getSample (channel, i));

    return smallest;
}
} // namespace

TEST_F (DeEsserFixture, TurnsDownSibilanceNearItsFrequencyAndLeavesTheVoiceBelowAlone)
{
    // Each row pairs a detector setting with a tone and says whether the tone should be turned
    // down. Tones well under the detector corner must come through unchanged.
    const struct { float detectorFrequency; double toneFrequency; bool reduced; } rows[] = {
        { 6000.0f,  200.0, false },
        { 6000.0f, 1000.0, false },
        { 6000.0f, 6000.0, true },
        { 6000.0f, 9000.0, true },
        { 3000.0f, 2000.0, true },   // the frequency setting moves the detector
        { 10000.0f, 2000.0, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.toneFrequency) + " Hz into a detector at " + juce::String (row.detectorFrequency));
        // Prepared again for each row with a maximum block of 24000 samples, so the half-second
        // buffer fits in one process call.
        deEsser.prepare ({ 48000.0, 24000, 2 });
        auto buffer = makeSine (2, 24000, 48000.0, row.toneFrequency, 0.5f);
        const auto input = buffer;
        run (buffer, 100.0f, row.detectorFrequency);

        if (row.reduced)
        {
            // Once the envelope has risen (a few ms), both channels are well down.
            EXPECT_LT (smallestGain (buffer, input, 0, 2400), 0.5f);
            // The second half of the buffer starts 250 ms in. Its peak must be below 0.25, half
            // the 0.5 amplitude of the tone, and the same holds for the other channel.
            EXPECT_LT (buffer.getMagnitude (0, 12000, 12000), 0.5f * 0.5f);
            EXPECT_LT (buffer.getMagnitude (1, 12000, 12000), 0.5f * 0.5f);
        }
        else
        {
            // Below the detector's reach the output must match the input bit for bit, not merely
            // closely, so no gain other than exactly 1 may be applied.
            EXPECT_TRUE (identical (buffer, input));
        }
    }
}

TEST (DeEsserDesign, TheDetectorIsASecondOrderHighPassAtTheFrequency)
{
    // Measured through the stage: the envelope is proportional to the detector's output level, so
    // its ratio to the envelope of a detector far below the tone is the detector's gain there.
    auto meanEnvelope = [] (float detectorFrequency, double toneFrequency)
    {
        // 400 settling blocks of 64 samples are about 0.58 s at 44.1 kHz and run before any
        // reading is taken. The 800 measured blocks that follow cover about 1.16 s.
        constexpr double sampleRate = 44100.0;
        constexpr int blockSize = 64, settleBlocks = 400, measureBlocks = 800;
        DeEsser deEsser;
        deEsser.prepare ({ sampleRate, blockSize, 2 });
        auto settings = Parameters::defaultSettings();
        settings.deEssFreq = detectorFrequency;
        deEsser.update (settings);

        double sum = 0.0;
        for (int block = 0; block < settleBlocks + measureBlocks; ++block)
        {
            // The last argument offsets the sine's phase by the samples already generated, so
            // consecutive blocks join into one continuous tone.
            auto buffer = makeSine (2, blockSize, sampleRate, toneFrequency, 0.5f, block * blockSize);
            deEsser.process (juce::dsp::AudioBlock<float> (buffer));
            // The envelope is read once per block, at its end, and only after the settling blocks.
            if (block >= settleBlocks)
                sum += deEsser.getEnvelope();
        }
        return sum / measureBlocks;
    };

    // The design: the cookbook high-pass with Q 1/sqrt 2.
    auto designedDb = [] (double corner, double frequency)
    {
        // With Q = 1/sqrt 2, the cookbook alpha sin(w0)/(2Q) becomes sin(w0)/sqrt 2. The numerator
        // and denominator below are the high-pass polynomials in z = e^(-jw), evaluated at the
        // tone frequency.
        const double w0 = 2.0 * juce::MathConstants<double>::pi * corner / 44100.0;
        const double cosw = std::cos (w0), alpha = std::sin (w0) / std::sqrt (2.0);
        const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / 44100.0);
        const auto h = ((1 + cosw) / 2 - (1 + cosw) * z + (1 + cosw) / 2 * z * z) / ((1 + alpha) - 2 * cosw * z + (1 - alpha) * z * z);
        // At the corner itself this gives about -3.01 dB, the level of a second-order Butterworth
        // high-pass at its corner.
        return 20.0 * std::log10 (std::abs (h));
    };

    const struct { float corner; double frequency; } rows[] = {
        { 6000.0f, 6000.0 }, { 6000.0f, 600.0 }, { 3000.0f, 3000.0 }, { 10000.0f, 10000.0 }, { 10000.0f, 1000.0 },
    };

    for (const auto& row : rows)
    {
        // A detector at 20 Hz passes each of these tones at very nearly unity. Dividing by its
        // envelope therefore cancels the tone's own level and leaves the tested detector's gain in
        // dB.
        const double measured = 20.0 * std::log10 (meanEnvelope (row.corner, row.frequency) / meanEnvelope (20.0f, row.frequency));
        EXPECT_NEAR (measured, designedDb (row.corner, row.frequency), 0.05) << row.frequency << " Hz, corner " << row.corner;
    }
}

TEST_F (DeEsserFixture, AtItsFloorAmountDoesNothing)
{
    // An 8 kHz tone at 0.9 amplitude is loud, high content, so any change to the output here would
    // come from the amount setting alone.
    auto buffer = makeSine (2, 4800, 48000.0, 8000.0, 0.9f);
    const auto input = buffer;
    run (buffer, 0.01f);
    EXPECT_TRUE (identical (buffer, input));
    // An envelope of exactly zero shows the detector did not run at all at an amount of 0.01, not
    // just that its gain stayed at 1.
    EXPECT_EQ (deEsser.getEnvelope(), 0.0f);

    // Just above the floor, at 0.02, the detector runs and the envelope rises.
    run (buffer, 0.02f);
    EXPECT_GT (deEsser.getEnvelope(), 0.0f);
}

TEST_F (DeEsserFixture, LeavesQuietSibilanceAloneAndNeverCutsBelowItsFloor)
{
    // High-passed level stays under the detector threshold: gain exactly 1.
    auto quiet = makeSine (2, 4800, 48000.0, 9000.0, 0.025f);
    // At 0.025 amplitude a sine's rectified average is about 0.016, and a high-pass of this kind
    // never raises the level of a 9 kHz tone above that.
    const auto quietInput = quiet;
    run (quiet, 100.0f);
    EXPECT_TRUE (identical (quiet, quietInput));

    // Loud sibilance drives the gain down to its floor of 0.35 and no further.
    auto loud = makeSine (2, 4800, 48000.0, 9000.0, 0.9f);
    const auto loudInput = loud;
    run (loud, 100.0f);
    // Loud input is clamped at the same 0.35 floor on both channels, within 1e-4.
    EXPECT_NEAR (smallestGain (loud, loudInput, 0), 0.35f, 1e-4f);
    EXPECT_NEAR (smallestGain (loud, loudInput, 1), 0.35f, 1e-4f);
}

TEST_F (DeEsserFixture, OnMonoAttenuatesItsOnlyChannel)
{
    auto buffer = makeSine (1, 4800, 48000.0, 9000.0, 0.9f);
    const auto input = buffer;
    // A one-channel buffer must still reach the same floor, so the stage cannot depend on a second
    // channel being present.
    run (buffer, 100.0f);
    EXPECT_NEAR (smallestGain (buffer, input, 0), 0.35f, 1e-4f);
}
