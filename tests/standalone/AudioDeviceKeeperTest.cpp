#include <gtest/gtest.h>

#include "standalone/AudioDeviceKeeper.h"
#include "FakeAudioDevice.h"

namespace
{
using State = AudioDeviceKeeper::State;

// The program's own audio callback: writes a constant, so that anything added to it shows.
struct ConstantOutput : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int ch = 0; ch < numOutputs; ++ch)
            juce::FloatVectorOperations::fill (outputs[ch], 0.25f, numSamples);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

// A device manager with one fake device type, already initialised as the program does it, and
// the keeper watching it.
struct Rig
{
    explicit Rig (const juce::String& typeName = "Fake", juce::StringArray devices = { "Desk", "Other" })
    {
        auto owned = std::make_unique<FakeDeviceType> (typeName);
        type = owned.get();
        type->devices = devices;
        manager.addAudioDeviceType (std::move (owned));
        manager.addAudioCallback (&program);
        manager.initialise (2, 2, nullptr, true);

        keeper = std::make_unique<AudioDeviceKeeper> (manager, 2, 2);
        keeper->onStatusChange = [this] (const AudioDeviceKeeper::Status& s) { reports.push_back (s); };
    }

    ~Rig()
    {
        keeper = nullptr;
        manager.removeAudioCallback (&program);
    }

    void polls (int count, bool delivering)
    {
        for (int i = 0; i < count; ++i)
        {
            if (delivering && type->latest != nullptr)
                type->latest->deliver (4);

            keeper->poll();
        }
    }

    State state() const  { return keeper->getStatus().state; }
    juce::String message() const  { return keeper->getStatus().message; }

    juce::AudioDeviceManager manager;
    FakeDeviceType* type = nullptr;
    ConstantOutput program;
    std::unique_ptr<AudioDeviceKeeper> keeper;
    std::vector<AudioDeviceKeeper::Status> reports;
};
} // namespace

TEST (AudioDeviceKeeper, StartupPrefersARememberedChoiceThenJackThenTheFrameworksDefault)
{
    juce::XmlElement remembered ("DEVICESETUP");
    remembered.setAttribute ("deviceType", "ALSA");
    remembered.setAttribute ("audioOutputDeviceName", "USB Headset");

    const struct
    {
        const char* what;
        const juce::XmlElement* remembered;
        juce::StringArray jackInputs, jackOutputs;
        const char* type; // nullptr: no setup, the framework's default
        const char* input;
        const char* output;
    } cases[] = {
        { "remembered choice, JACK running", &remembered, { "system" }, { "system" }, "ALSA", "", "USB Headset" },
        { "nothing remembered, JACK running", nullptr, { "firefox", "system" }, { "system", "obs" }, "JACK", "system", "system" },
        { "a JACK server without system ports", nullptr, { "pw-device" }, { "pw-device" }, "JACK", "pw-device", "pw-device" },
        { "nothing remembered, no JACK server", nullptr, {}, {}, nullptr, nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto setup = AudioDeviceKeeper::startupSetup (c.remembered, c.jackInputs, c.jackOutputs);

        if (c.type == nullptr)
        {
            EXPECT_EQ (setup, nullptr);
            continue;
        }

        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getStringAttribute ("deviceType"), c.type);
        EXPECT_EQ (setup->getStringAttribute ("audioInputDeviceName"), c.input);
        EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), c.output);
    }
}

TEST (AudioDeviceKeeper, ARunningDeviceIsReportedAndTheProgramsOutputIsLeftAlone)
{
    Rig rig;
    rig.polls (1, true);
    ASSERT_EQ (rig.state(), State::running);
    EXPECT_EQ (rig.message(), "Audio: Fake \"Desk\", 48000 Hz, 256 samples");

    // The keeper listens beside the program; what it adds to the output must be nothing.
    rig.type->latest->deliver (1, 0.5f);
    for (const auto& channel : rig.type->latest->output)
        for (const auto sample : channel)
            ASSERT_EQ (sample, 0.25f);

    rig.polls (AudioDeviceKeeper::stalledPollsForLoss * 3, true);
    EXPECT_EQ (rig.state(), State::running);
    EXPECT_EQ (rig.reports.size(), 1u);
}

TEST (AudioDeviceKeeper, ADeviceThatQuitsIsReopenedWhenItIsBackAndNoOtherIsTaken)
{
    Rig rig;
    rig.polls (1, true);
    const auto remembered = rig.manager.createStateXml();

    // The JACK server quits: its client closes itself and cannot be opened again for a while.
    rig.type->latest->serverQuits();
    rig.type->unavailable.insert ("Desk");
    rig.polls (1, true);

    ASSERT_EQ (rig.state(), State::lost);
    EXPECT_TRUE (rig.message().startsWith ("Audio stopped: Fake \"Desk\" went away")) << rig.message();
    EXPECT_EQ (rig.manager.getCurrentAudioDevice(), nullptr);

    // "Other" could be opened, but falling back to it could hold hardware the server needs.
    rig.polls (5, true);
    EXPECT_EQ (rig.state(), State::lost);
    EXPECT_EQ (rig.manager.getCurrentAudioDevice(), nullptr);

    rig.type->unavailable.clear();
    rig.polls (1, true);
    ASSERT_EQ (rig.state(), State::running);
    EXPECT_TRUE (rig.message().startsWith ("Audio is back: Fake \"Desk\"")) << rig.message();
    ASSERT_NE (rig.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getName(), "Desk");

    // Nothing of the remembered choice was lost on the way.
    const auto after = rig.manager.createStateXml();
    EXPECT_EQ (remembered == nullptr, after == nullptr);
    if (remembered != nullptr && after != nullptr)
    {
        EXPECT_TRUE (after->isEquivalentTo (remembered.get(), false));
    }

    ASSERT_EQ (rig.reports.size(), 3u);
}

TEST (AudioDeviceKeeper, ASilentDeviceIsLostUnlessItIsAJackClient)
{
    // A card that is unplugged stops delivering without closing; a JACK client gets no blocks
    // while its ports are disconnected, which is routing, not a fault.
    for (const auto& [typeName, expected] : { std::pair { "ALSA", State::lost }, { "JACK", State::running } })
    {
        SCOPED_TRACE (typeName);
        Rig rig (typeName);
        rig.polls (2, true);
        ASSERT_EQ (rig.state(), State::running);

        rig.polls (AudioDeviceKeeper::stalledPollsForLoss - 1, false);
        EXPECT_EQ (rig.state(), State::running);
        rig.polls (1, false);
        EXPECT_EQ (rig.state(), expected);
    }
}

TEST (AudioDeviceKeeper, WithNoDeviceItSaysSoAndKeepsLookingUntilOneAppears)
{
    Rig rig ("Fake", {});
    rig.polls (1, true);
    ASSERT_EQ (rig.state(), State::noDevice);
    EXPECT_TRUE (rig.message().startsWith ("No audio device could be opened")) << rig.message();

    // A card is plugged in while the user has the audio settings open: it is left to them.
    bool settingsOpen = true;
    rig.keeper->mayOpenDevices = [&] { return ! settingsOpen; };
    rig.type->devices = { "Desk" };
    rig.polls (3, true);
    EXPECT_EQ (rig.state(), State::noDevice);
    EXPECT_EQ (rig.manager.getCurrentAudioDevice(), nullptr);

    settingsOpen = false;
    rig.polls (3, true);
    EXPECT_EQ (rig.state(), State::running);
}

TEST (AudioDeviceKeeper, NoDeviceChosenByTheUserStaysSo)
{
    Rig rig;
    rig.polls (1, true);

    auto none = rig.manager.getAudioDeviceSetup();
    none.inputDeviceName = none.outputDeviceName = {};
    rig.manager.setAudioDeviceSetup (none, true);

    rig.polls (5, true);
    EXPECT_EQ (rig.state(), State::noDevice);
    EXPECT_EQ (rig.message(), "No audio device is chosen: pick one in Audio Settings.");
    EXPECT_EQ (rig.manager.getCurrentAudioDevice(), nullptr);
}
