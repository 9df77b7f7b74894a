// Console host for the Windows build, run under Wine by CTest. It loads the built module through
// JUCE's VST3 hosting, as a Windows host does, and runs one named check against it:
//
//   quenfield_wine_host <Quenfield.vst3/Contents/x86_64-win/Quenfield.vst3> <check>
//
// It prints what failed, then "PASS" or "FAIL" (exit code 1). Each check runs in a process of its
// own, so that nothing another check did (such as constructing the processor, which creates the
// data folders) hides a fault.
#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/Parameters.h"
#include "processor/QuenfieldAudioProcessor.h"
#include "VersionResource.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <utility>

namespace
{

// The host instance, the reference processor and fillVoice's time axis all use these values, so
// both chains process identical blocks at identical settings.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Counts failures instead of stopping, so one run reports every mismatch. main turns the count
// into the exit code.
struct Checks
{
    int failures = 0;

    // Returns the condition so that callers can stop when a later step depends on it.
    bool expect (bool condition, const juce::String& what)
    {
        if (! condition)
        {
            ++failures;
            std::cout << "failed: " << what << std::endl;
        }
        return condition;
    }

    // T must convert to juce::String, because the message shows both values.
    template <typename T>
    bool expectEqual (const T& actual, const T& expected, const juce::String& what)
    {
        return expect (actual == expected, what + ": got \"" + juce::String (actual) + "\", expected \""
                                               + juce::String (expected) + "\"");
    }
};

// description holds what scanning the module reported. instance is null when loading failed.
struct Hosted
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Scans the module and requires exactly one plug-in class. On any failure the failure is already
// recorded and instance is null, so callers only need to test instance.
Hosted load (const juce::String& modulePath, Checks& checks)
{
    Hosted hosted;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, modulePath);

    if (! checks.expect (found.size() == 1, "one plug-in class in " + modulePath + ", found "
                                                + juce::String (found.size())))
        return hosted;

    hosted.description = *found[0];
    juce::String error;
    // The instance is created at the same rate and block size that the reference is prepared with.
    // error receives the reason if creation fails.
    hosted.instance = format.createInstanceFromDescription (hosted.description, sampleRate, blockSize, error);
    checks.expect (hosted.instance != nullptr, "the host creates an instance: " + error);
    return hosted;
}

// Sets a parameter of the in-process reference in its own units.
void setParam (QuenfieldAudioProcessor& reference, const char* id, float value)
{
    // convertTo0to1 maps a value in the parameter's own range to 0..1, which is what
    // setValueNotifyingHost takes.
    auto* param = reference.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Writes every parameter value of the in-process reference to the hosted plug-in, the way a host
// writes them: as normalised values, one parameter at a time.
void copyParametersToHost (QuenfieldAudioProcessor& reference, juce::AudioPluginInstance& hosted, Checks& checks)
{
    // Both lists are indexed with the same i. This relies on the hosted list holding the
    // reference's parameters first and in the same order, which checkIdentityAndParameters tests.
    // The bypass that follows them is left untouched.
    for (int i = 0; i < Parameters::count; ++i)
    {
        const float value = reference.getParameters()[i]->getValue();
        auto* hostedParam = hosted.getParameters()[i];
        hostedParam->setValueNotifyingHost (value);
        // A tolerance of 1e-6 allows for float rounding in the wrapper's conversion.
        checks.expect (std::abs (hostedParam->getValue() - value) < 1.0e-6f,
                       juce::String (Parameters::id ((Parameters::Index) i)) + " takes the value the host sent");
    }
}

// A voice-like stereo block: a 180 Hz fundamental with harmonics and some sibilance at 7 kHz,
// quieter on the right, so every stage of the chain has something to do.
void fillVoice (juce::AudioBuffer<float>& buffer, int startSample)
{
    // startSample carries time across blocks, so the sines stay continuous. For example, block 3
    // starts at sample 1536, which is t = 0.032 s.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = (double) (startSample + i) / sampleRate;
            const double w = juce::MathConstants<double>::twoPi * t;
            const double voice = 0.4 * std::sin (180.0 * w) + 0.2 * std::sin (360.0 * w + 0.3)
                               + 0.1 * std::sin (900.0 * w + 1.1) + 0.08 * std::sin (7000.0 * w);
            buffer.setSample (ch, i, (float) (voice * (ch == 0 ? 1.0 : 0.6)));
        }
}

// Processes the same signal through the hosted module and the in-process processor: the module
// must sound exactly like the code it was built from.
void expectSameAudio (juce::AudioPluginInstance& hosted, QuenfieldAudioProcessor& reference, Checks& checks)
{
    // Two inputs and two outputs, so the hosted buses match the two-channel buffers passed below.
    hosted.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    hosted.prepareToPlay (sampleRate, blockSize);
    reference.prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer midi;
    double inputEnergy = 0.0, outputEnergy = 0.0;
    float largestDifference = 0.0f;

    // 40 blocks of 512 samples is 20480 samples, about 0.43 s at 48 kHz.
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> fromHost (2, blockSize);
        fillVoice (fromHost, block * blockSize);
        // The copy is taken before processing because processBlock works in place. Both chains
        // therefore receive the same input.
        auto direct = fromHost;
        // Only channel 0's per-block RMS is summed. outputEnergy is summed the same way, so the
        // two totals are comparable.
        inputEnergy += fromHost.getRMSLevel (0, 0, blockSize);

        hosted.processBlock (fromHost, midi);
        reference.processBlock (direct, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float sample = fromHost.getSample (ch, i);
                // A NaN has to be caught here. std::max with a NaN keeps the old largest
                // difference, because every comparison with NaN is false.
                if (! std::isfinite (sample))
                {
                    checks.expect (false, "finite output in block " + juce::String (block));
                    return;
                }
                largestDifference = std::max (largestDifference, std::abs (sample - direct.getSample (ch, i)));
            }

        outputEnergy += fromHost.getRMSLevel (0, 0, blockSize);
    }

    hosted.releaseResources();

    std::cout << "largest difference from the in-process chain: " << largestDifference << std::endl;
    // 1e-5 is the largest per-sample deviation allowed, on signals that peak below 0.8.
    checks.expect (largestDifference <= 1.0e-5f, "the module's output matches the in-process chain");
    // Both chains going silent would still pass the match above. This check fails when the output
    // keeps a quarter or less of the summed input RMS.
    checks.expect (outputEnergy > 0.25 * inputEnergy, "the output carries the signal");
}

//==============================================================================
void checkIdentityAndParameters (const juce::String& modulePath, Checks& checks)
{
    auto hosted = load (modulePath, checks);
    if (hosted.instance == nullptr)
        return;

    const auto& d = hosted.description;
    checks.expectEqual (d.name, juce::String ("Quenfield"), "name");
    checks.expectEqual (d.manufacturerName, juce::String ("Marrowgate"), "vendor");
    checks.expectEqual (d.version, juce::String ("1.0.0"), "version");
    checks.expectEqual (d.category, juce::String ("Fx"), "category");
    checks.expectEqual (d.pluginFormatName, juce::String ("VST3"), "format");
    checks.expect (! d.isInstrument, "an effect, not an instrument");
    checks.expectEqual (hosted.instance->getName(), juce::String ("Quenfield"), "instance name");

    // The 25 parameters in order, with their names and defaults, then the wrapper's bypass.
    QuenfieldAudioProcessor reference;
    const auto& expected = reference.getParameters();
    const auto& params = hosted.instance->getParameters();

    // The reference has 25 parameters. The host side has one more, the bypass that the VST3
    // wrapper adds.
    if (! checks.expect (expected.size() == 25 && params.size() == 26,
                         "25 parameters and the bypass; the host sees " + juce::String (params.size())))
        return;

    for (int i = 0; i < 25; ++i)
    {
        const auto where = "parameter " + juce::String (i) + " (" + Parameters::id ((Parameters::Index) i) + ")";
        // Both names are limited to the same 100 characters, so a length cap cannot make them
        // differ.
        checks.expectEqual (params[i]->getName (100), expected[i]->getName (100), where + " name");
        checks.expect (std::abs (params[i]->getDefaultValue() - expected[i]->getDefaultValue()) < 1.0e-6f,
                       where + " default");
        // A freshly created instance must hold its defaults before anything is set.
        checks.expect (std::abs (params[i]->getValue() - expected[i]->getDefaultValue()) < 1.0e-6f,
                       where + " starts at its default");
        checks.expect (params[i]->isAutomatable(), where + " is automatable");
    }

    // Compared by pointer, so it must be the same parameter object, not just one with the same
    // name.
    checks.expect (hosted.instance->getBypassParameter() == params[25], "the last parameter is the bypass");
}

void checkVersionResource (const juce::String& modulePath, Checks& checks)
{
    // Reads the resource from the file directly; the plug-in is never loaded for this check.
    const auto resource = readVersionResource (modulePath.toWideCharPointer());

    // The numeric version has four parts, while the string versions below have three.
    checks.expectEqual (juce::String (resource.fileVersion), juce::String ("1.0.0.0"), "numeric file version");

    const std::pair<const char*, const char*> strings[] = {
        { "CompanyName", "Marrowgate" }, { "FileDescription", "Quenfield" }, { "ProductName", "Quenfield" },
        { "FileVersion", "1.0.0" }, { "ProductVersion", "1.0.0" },
    };

    for (const auto& [name, value] : strings)
    {
        // A missing entry is reported as "(none)", so the message shows that it is absent rather
        // than an empty value.
        const auto found = resource.strings.find (name);
        checks.expectEqual (juce::String (found != resource.strings.end() ? found->second : "(none)"),
                            juce::String (value), name);
    }
}

// Neither side has a parameter set, so this compares the two chains at their defaults.
void checkDefaultChain (const juce::String& modulePath, Checks& checks)
{
    auto hosted = load (modulePath, checks);
    if (hosted.instance == nullptr)
        return;

    QuenfieldAudioProcessor reference;
    expectSameAudio (*hosted.instance, reference, checks);
}

// The factory preset "Podcast", set through the host's parameters: every section active, no reverb.
void checkPodcastSettings (const juce::String& modulePath, Checks& checks)
{
    auto hosted = load (modulePath, checks);
    if (hosted.instance == nullptr)
        return;

    QuenfieldAudioProcessor reference;
    // Stops before loading, so a missing preset is reported as one clear failure instead of as
    // audio mismatches.
    if (! checks.expect (PresetSession::getFactoryPresetNames().contains ("Podcast"),
                         "\"Podcast\" is a factory preset"))
        return;

    // The preset is loaded only into the reference. The host receives it as parameter writes, as
    // automation would deliver it.
    reference.presets.loadFactoryPreset ("Podcast");
    copyParametersToHost (reference, *hosted.instance, checks);
    expectSameAudio (*hosted.instance, reference, checks);
}

// A second, fresh instance restores the saved state. This shows that the state carries every
// value, not just that the first instance kept them.
void checkStateRoundTrip (const juce::String& modulePath, Checks& checks)
{
    auto hosted = load (modulePath, checks);
    if (hosted.instance == nullptr)
        return;

    QuenfieldAudioProcessor reference;
    reference.presets.loadFactoryPreset ("Podcast");
    // setParam takes values in the parameters' own ranges, not as normalised 0..1 values.
    setParam (reference, Parameters::id (Parameters::inputGain), 6.0f);
    setParam (reference, Parameters::id (Parameters::outputGain), -3.5f);
    setParam (reference, Parameters::id (Parameters::spaceBypass), 1.0f);
    copyParametersToHost (reference, *hosted.instance, checks);

    juce::MemoryBlock state;
    hosted.instance->getStateInformation (state);
    // An empty state would make the restore below prove nothing.
    checks.expect (state.getSize() > 0, "the module saves a state");

    auto second = load (modulePath, checks);
    if (second.instance == nullptr)
        return;

    second.instance->setStateInformation (state.getData(), (int) state.getSize());

    // Each restored value is compared with the reference, not with the first instance.
    for (int i = 0; i < Parameters::count; ++i)
        checks.expect (std::abs (second.instance->getParameters()[i]->getValue()
                                 - reference.getParameters()[i]->getValue()) < 1.0e-6f,
                       juce::String (Parameters::id ((Parameters::Index) i)) + " survives the round trip");
}

// The plug-in keeps its presets under the user's roaming application data. The test's Wine prefix
// set-up removes that folder, so here it must appear when the plug-in is created.
void checkPresetsFolder (const juce::String& modulePath, Checks& checks)
{
    // The check stops unless the variable names an existing folder, because the expected path is
    // built under it.
    const juce::File appData (juce::SystemStats::getEnvironmentVariable ("APPDATA", {}));
    if (! checks.expect (appData.isDirectory(), "%APPDATA% names a folder: " + appData.getFullPathName()))
        return;

    // This path must match the folder that the plug-in creates.
    const auto presets = appData.getChildFile ("Marrowgate").getChildFile ("Quenfield")
                                .getChildFile ("version_1.0.0").getChildFile ("Presets");
    // Tested before loading, so the folder found afterwards can only come from creating the
    // plug-in in this process.
    checks.expect (! presets.exists(), "no presets folder before the plug-in is loaded");

    // hosted is only kept alive until the folder is tested.
    auto hosted = load (modulePath, checks);
    checks.expect (presets.isDirectory(), "the plug-in creates " + presets.getFullPathName());
}

// Maps each command-line name to its check. The usage message lists these names.
const std::pair<const char*, std::function<void (const juce::String&, Checks&)>> allChecks[] = {
    { "identity-and-parameters", checkIdentityAndParameters },
    { "version-resource", checkVersionResource },
    { "default-chain", checkDefaultChain },
    { "podcast-settings", checkPodcastSettings },
    { "state-round-trip", checkStateRoundTrip },
    { "presets-folder", checkPresetsFolder },
};
} // namespace

int main (int argc, char* argv[])
{
    // Exit code 2 marks a usage error, distinct from 1 for a failed check.
    if (argc != 3)
    {
        std::cout << "usage: quenfield_wine_host <module> <check>\nchecks:";
        for (const auto& check : allChecks)
            std::cout << " " << check.first;
        std::cout << std::endl;
        return 2;
    }

    const juce::String modulePath (argv[1]);
    const juce::String name (argv[2]);

    for (const auto& [checkName, run] : allChecks)
    {
        if (name != checkName)
            continue;

        Checks checks;
        {
            // JUCE is initialised only around the check. Every instance that the check creates is
            // destroyed while JUCE is still running, before the result is printed.
            juce::ScopedJuceInitialiser_GUI juce;
            run (modulePath, checks);
        }

        // PASS or FAIL is printed last, after JUCE has shut down.
        std::cout << (checks.failures == 0 ? "PASS" : "FAIL") << std::endl;
        return checks.failures == 0 ? 0 : 1;
    }

    // An unknown name also exits with 2, like a usage error.
    std::cout << "unknown check: " << name << std::endl;
    return 2;
}
