// VocalChain against the golden reference (ReferenceChain), sample by sample, over one table of
// cases: every factory preset, each section bypassed, the ends of every range, automation of every
// parameter, block sizes, channel counts, sample rates and test signals. The largest difference of
// each group is printed.
#include <gtest/gtest.h>

#include "ReferenceChain.h"
#include "dsp/VocalChain.h"
#include "presets/FactoryPresets.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Values = std::array<float, Parameters::count>;

// |difference| at most this fraction of the reference output's peak.
constexpr double tolerance = 1.0e-5;

// Test input shapes. makeInput says how each one is built.
enum class Signal { silence, noise, impulse, square };

// One run of both chains: its parameters for each block, how the samples are cut into blocks, and
// the format.
struct Case
{
    // The group decides which parameterised test runs the case. The name appears in the failure
    // trace and in the printout.
    std::string group, name;
    // Called with the block index, so a case can change values from block to block. Fixed cases
    // ignore the index.
    std::function<Values (int block)> values; // the parameter values of each block
    // Block sizes are used in turn and start over when the list runs out. The final block is cut
    // to whatever samples are left.
    std::vector<int> blockSizes;              // cycled
    int channels;
    double sampleRate;
    Signal signal;
    // Length of the input. run turns it into a sample count of at least one.
    double seconds;
};

//==============================================================================
Values defaults()
{
    Values v {};
    // Starts every parameter from its default.
    for (const auto& p : Parameters::table)
        v[(size_t) p.index] = p.defaultValue;
    return v;
}

Values preset (const char* name)
{
    // Starts from the defaults, so parameters the preset does not list keep them. An unknown name
    // returns the defaults unchanged.
    auto v = defaults();

    // Preset values are stored in the order of FactoryPresets::parameterIDs, so each one is mapped
    // to its table index through its ID.
    for (const auto& p : FactoryPresets::presets)
        if (juce::String (p.name) == name)
            for (size_t i = 0; i < p.values.size(); ++i)
                v[(size_t) Parameters::find (FactoryPresets::parameterIDs[i])->index] = p.values[i];

    return v;
}

Values with (Values v, std::initializer_list<std::pair<Parameters::Index, float>> changes)
{
    // Overwrites only the listed parameters and keeps the rest of the copy passed in.
    for (const auto& [index, value] : changes)
        v[(size_t) index] = value;
    return v;
}

Values withSwitches (Values v, std::initializer_list<Parameters::Index> on)
{
    // Sets each listed switch to 1, which turns that section's bypass on.
    for (auto index : on)
        v[(size_t) index] = 1.0f;
    return v;
}

// Every continuous parameter at one end of its range; the switches as given.
Values allAt (bool end)
{
    Values v {};
    // Switches are 0, so every section runs while all continuous parameters sit at the same end of
    // their ranges.
    for (const auto& p : Parameters::table)
        v[(size_t) p.index] = p.isSwitch ? 0.0f : (end ? p.end : p.start);
    return v;
}

std::function<Values (int)> fixed (Values v)
{
    // The values are captured by copy, so every block gets the same settings.
    return [v] (int) { return v; };
}

// Every parameter, switches included, jumps to new random values every `every` blocks.
std::function<Values (int)> randomEvery (int every, int seed)
{
    return [every, seed] (int block)
    {
        // The seed changes only when block / every does. With every = 3, blocks 0 to 2 share one
        // set and blocks 3 to 5 share the next.
        juce::Random random (seed * 1000003 + block / every);
        Values v {};
        // Each switch is on with chance 0.3, and each continuous value is uniform over its range.
        for (const auto& p : Parameters::table)
            v[(size_t) p.index] = p.isSwitch ? (random.nextFloat() < 0.3f ? 1.0f : 0.0f)
                                             : p.start + (p.end - p.start) * random.nextFloat();
        return v;
    };
}

// Every parameter swings between the ends of its range, each on its own beat.
std::function<Values (int)> swingingBetweenEnds()
{
    return [] (int block)
    {
        Values v {};
        for (const auto& p : Parameters::table)
        {
            // Continuous values flip ends every two blocks. Adjacent indices are out of step, so
            // neighbouring parameters move in opposite directions.
            const bool high = ((block / 2) + (int) p.index) % 2 == 1;
            // A switch is on for three blocks out of every twelve, again staggered by index.
            v[(size_t) p.index] = p.isSwitch ? ((block / 3 + (int) p.index) % 4 == 0 ? 1.0f : 0.0f)
                                             : (high ? p.end : p.start);
        }
        return v;
    };
}

// Irregular sizes up to 4099, which also sets the size of the work buffers in run.
const std::vector<int> oddSizes { 7, 331, 1, 1023, 65, 13, 4099 };

std::vector<Case> makeCases()
{
    std::vector<Case> cases;
    // Three ways of cutting blocks: a steady 512, a small odd 17, and the irregular list.
    const std::vector<int> blockPlans[] = { { 512 }, { 17 }, oddSizes };
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const Signal signals[] = { Signal::noise, Signal::square, Signal::impulse };

    int i = 0;
    for (const auto& p : FactoryPresets::presets)
    {
        // The preset index spreads the formats. Indices 0, 1, 2 and 3 use plans 0, 1, 2 and 1.
        // Every fourth preset is mono, the rate cycles over the three rates, and the signal
        // changes every three presets.
        cases.push_back ({ "factory presets", p.name, fixed (preset (p.name)), blockPlans[(i + i / 3) % 3],
                           i % 4 == 3 ? 1 : 2, rates[i % 3], signals[(i / 3) % 3], 0.25 });
        ++i;
    }

    using namespace Parameters;
    // The bypass and format cases are variations on this preset.
    const auto wide = preset ("Wide");
    cases.push_back ({ "bypass", "defaults, nothing bypassed", fixed (defaults()), { 512 }, 2, 48000.0, Signal::noise, 0.25 });
    cases.push_back ({ "bypass", "tone", fixed (withSwitches (wide, { toneBypass })), { 512 }, 2, 48000.0, Signal::noise, 0.25 });
    cases.push_back ({ "bypass", "compression", fixed (withSwitches (wide, { compBypass })), { 17 }, 2, 48000.0, Signal::square, 0.25 });
    cases.push_back ({ "bypass", "character", fixed (withSwitches (wide, { characterBypass })), oddSizes, 1, 44100.0, Signal::noise, 0.25 });
    cases.push_back ({ "bypass", "space", fixed (withSwitches (wide, { spaceBypass })), { 512 }, 2, 96000.0, Signal::impulse, 0.25 });
    cases.push_back ({ "bypass", "all four", fixed (withSwitches (wide, { toneBypass, compBypass, characterBypass, spaceBypass })),
                       oddSizes, 2, 48000.0, Signal::square, 0.25 });

    // The range-end cases run at the lowest and highest rates in the table, 8 kHz and 192 kHz.
    cases.push_back ({ "range ends", "all at the start, 8 kHz", fixed (allAt (false)), { 512 }, 2, 8000.0, Signal::noise, 0.5 });
    cases.push_back ({ "range ends", "all at the end, 192 kHz", fixed (allAt (true)), { 17 }, 2, 192000.0, Signal::square, 0.1 });
    cases.push_back ({ "range ends", "all at the end, 8 kHz mono", fixed (allAt (true)), oddSizes, 1, 8000.0, Signal::impulse, 0.5 });
    cases.push_back ({ "range ends", "all at the start, 192 kHz mono", fixed (allAt (false)), { 512 }, 1, 192000.0, Signal::noise, 0.1 });

    cases.push_back ({ "automation", "random every 3 blocks", randomEvery (3, 1), oddSizes, 2, 48000.0, Signal::noise, 0.5 });
    cases.push_back ({ "automation", "random every 2 blocks, mono", randomEvery (2, 2), { 17 }, 1, 44100.0, Signal::square, 0.25 });
    cases.push_back ({ "automation", "swinging between range ends", swingingBetweenEnds(), { 512 }, 2, 96000.0, Signal::noise, 0.5 });
    // One-sample blocks with changes every three blocks. The length is kept short, 0.05 s, which
    // is 2400 samples at 48 kHz.
    cases.push_back ({ "automation", "random every 3 one-sample blocks", randomEvery (3, 3), { 1 }, 2, 48000.0, Signal::noise, 0.05 });

    // Silence must stay exact: with a zero peak, the tolerance check allows no difference at all.
    cases.push_back ({ "formats", "silence, one-sample blocks, 8 kHz", fixed (wide), { 1 }, 2, 8000.0, Signal::silence, 0.25 });
    cases.push_back ({ "formats", "reverb tail, 192 kHz", fixed (with (wide, { { reverbSize, 90.0f }, { reverbMix, 60.0f } })), { 512 }, 2, 192000.0, Signal::impulse, 0.1 });
    cases.push_back ({ "formats", "full-scale square, 8 kHz mono", fixed (wide), { 17 }, 1, 8000.0, Signal::square, 0.5 });
    cases.push_back ({ "formats", "noise, one-sample blocks, 96 kHz mono", fixed (wide), { 1 }, 1, 96000.0, Signal::noise, 0.02 });
    cases.push_back ({ "formats", "silence, 192 kHz", fixed (wide), oddSizes, 2, 192000.0, Signal::silence, 0.05 });

    return cases;
}

juce::AudioBuffer<float> makeInput (const Case& c, int numSamples)
{
    juce::AudioBuffer<float> input (c.channels, numSamples);
    input.clear();
    // One fixed seed, so the same case always gets the same noise.
    juce::Random random (42);
    // Square-wave period in samples for 220 Hz, at least 2. At 48 kHz, 48000 / 220 gives 218, so
    // the wave is high for the first 109 samples and low for the rest.
    const int period = juce::jmax (2, (int) (c.sampleRate / 220.0));

    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            float x = 0.0f;

            switch (c.signal)
            {
                case Signal::silence: break;
                case Signal::noise:   x = random.nextFloat() - 0.5f; break;
                // The impulse is 1 on the left and 0.5 on the right, so the two channels differ.
                case Signal::impulse: x = i == 0 ? (ch == 0 ? 1.0f : 0.5f) : 0.0f; break;
                case Signal::square:  x = (i % period) < period / 2 ? 1.0f : -1.0f; break;
            }

            input.setSample (ch, i, x);
        }

    return input;
}

struct Difference
{
    double largest = 0.0, peak = 0.0;
    // Difference as a fraction of the peak. With a zero peak, any difference counts as 1 and none
    // counts as 0.
    double relative() const  { return peak > 0.0 ? largest / peak : (largest > 0.0 ? 1.0 : 0.0); }
};

// Runs both chains over the case; the largest difference of the audio and of the levels.
std::pair<Difference, Difference> run (const Case& c)
{
    // At 48 kHz, 0.25 s gives 12000 samples.
    const int numSamples = juce::jmax (1, (int) (c.sampleRate * c.seconds));
    const auto input = makeInput (c, numSamples);
    // Both chains are told 512 as the maximum block size, even though blocks of up to 4099 are
    // sent.
    constexpr int announcedBlockSize = 512;

    ReferenceChain reference;
    // The reference reads its parameters from `values`, so block 0's values are set before
    // prepareToPlay computes its filters from them.
    reference.values = c.values (0);
    reference.prepareToPlay (c.sampleRate, announcedBlockSize);

    VocalChain chain;
    chain.prepare (c.sampleRate, announcedBlockSize);

    Difference audio, levels;
    // Allocated for the largest block. setSize below, with avoidReallocating set, keeps this
    // memory while the size changes.
    juce::AudioBuffer<float> a (c.channels, 4099), b (c.channels, 4099);

    for (int start = 0, block = 0; start < numSamples; ++block)
    {
        // Cycles through the plan. For example, 17-sample blocks over 12000 samples end with a
        // block of 15.
        const int len = juce::jmin (c.blockSizes[(size_t) block % c.blockSizes.size()], numSamples - start);
        a.setSize (c.channels, len, false, false, true);
        b.setSize (c.channels, len, false, false, true);

        for (int ch = 0; ch < c.channels; ++ch)
        {
            a.copyFrom (ch, 0, input, ch, start, len);
            b.copyFrom (ch, 0, input, ch, start, len);
        }

        const auto values = c.values (block);
        reference.values = values;
        // Both chains see the same block with the same values. The chain gets them converted to
        // its settings through the lambda.
        reference.processBlock (a);
        chain.process (b, Parameters::toChainSettings ([&] (Parameters::Index i) { return values[(size_t) i]; }));

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < len; ++i)
            {
                // The peak is taken from the reference output, so the tolerance scales with it.
                audio.peak = juce::jmax (audio.peak, (double) std::abs (a.getSample (ch, i)));
                audio.largest = juce::jmax (audio.largest, (double) std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
            }

        // Meter levels are compared after every block, for both inputs and both outputs.
        const auto l = chain.getLevels();
        const float expected[] = { reference.inputLevelL, reference.inputLevelR, reference.outputLevelL, reference.outputLevelR };
        const float actual[] = { l.inputLeft, l.inputRight, l.outputLeft, l.outputRight };

        for (int k = 0; k < 4; ++k)
        {
            levels.peak = juce::jmax (levels.peak, (double) std::abs (expected[k]));
            levels.largest = juce::jmax (levels.largest, (double) std::abs (expected[k] - actual[k]));
        }

        start += len;
    }

    return { audio, levels };
}

struct GoldenReference : testing::TestWithParam<std::string> {};
} // namespace

TEST_P (GoldenReference, ChainMatchesTheReferenceSampleBySample)
{
    Difference worst;
    std::string worstCase;
    int numCases = 0;

    for (const auto& c : makeCases())
    {
        // Each instantiation runs only the cases of its own group, and makeCases is built again
        // for each.
        if (c.group != GetParam())
            continue;

        SCOPED_TRACE (c.name);
        const auto [audio, levels] = run (c);
        ++numCases;

        // With a tolerance of 1e-5, a case peaking at 1.0 may differ by at most 0.00001.
        EXPECT_LE (audio.largest, tolerance * audio.peak) << "peak " << audio.peak;
        EXPECT_LE (levels.largest, tolerance * levels.peak) << "level peak " << levels.peak;

        // Tracks the case with the largest relative difference. The first case is always taken.
        if (worstCase.empty() || audio.relative() > worst.relative())
        {
            worst = audio;
            worstCase = c.name;
        }
    }

    // Without this, a group name that matches no cases would pass silently.
    ASSERT_GT (numCases, 0);
    std::printf ("[ golden   ] %s: %d cases, largest difference %.3g (%.3g of the peak, in \"%s\")\n",
                 GetParam().c_str(), numCases, worst.largest, worst.relative(), worstCase.c_str());
}

INSTANTIATE_TEST_SUITE_P (Groups, GoldenReference,
                          testing::Values ("factory presets", "bypass", "range ends", "automation", "formats"),
                          [] (const testing::TestParamInfo<std::string>& group)
                          {
                              // Test names may hold only letters, digits and underscores, so
                              // "factory presets" becomes factory_presets.
                              auto name = group.param;
                              for (auto& ch : name)
                                  if (! std::isalnum ((unsigned char) ch))
                                      ch = '_';
                              return name;
                          });
