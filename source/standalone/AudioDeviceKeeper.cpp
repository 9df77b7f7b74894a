#include "AudioDeviceKeeper.h"

namespace
{
// While nothing is open, the devices are looked for again every this many polls.
constexpr int pollsBetweenSearches = 2;

#if JUCE_LINUX || JUCE_BSD
const char* const whyDevicesGo = "server quit or device unplugged";
const char* const whatToStart = "Start a JACK server or plug in a sound card";
#else
const char* const whyDevicesGo = "device unplugged or disabled";
const char* const whatToStart = "Plug in a sound card, microphone or headset";
#endif

bool isRunning (juce::AudioIODevice* device)
{
    return device != nullptr && device->isOpen() && device->isPlaying();
}

bool namesNoDevice (const juce::XmlElement& setup)
{
    return setup.getStringAttribute ("audioDeviceName").isEmpty()
        && setup.getStringAttribute ("audioInputDeviceName").isEmpty()
        && setup.getStringAttribute ("audioOutputDeviceName").isEmpty();
}
} // namespace

AudioDeviceKeeper::AudioDeviceKeeper (juce::AudioDeviceManager& deviceManager, int numInputChannels, int numOutputChannels)
    : manager (deviceManager), numInputs (numInputChannels), numOutputs (numOutputChannels)
{
    // Searches start at once when the first poll finds nothing open.
    pollsSinceLastTry = pollsBetweenSearches;

    manager.addAudioCallback (this);
    manager.addChangeListener (this);
}

AudioDeviceKeeper::~AudioDeviceKeeper()
{
    stopTimer();
    manager.removeChangeListener (this);
    manager.removeAudioCallback (this);
}

void AudioDeviceKeeper::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                                          int numOutputChannels, int numSamples,
                                                          const juce::AudioIODeviceCallbackContext&)
{
    // The manager adds this callback's outputs to the program's: they must stay silent.
    for (int ch = 0; ch < numOutputChannels; ++ch)
        if (outputs[ch] != nullptr)
            juce::FloatVectorOperations::clear (outputs[ch], numSamples);

    blocksDelivered.fetch_add (1, std::memory_order_relaxed);
}

void AudioDeviceKeeper::check (bool isTick)
{
    auto* device = manager.getCurrentAudioDevice();

    if (device != lastDevice)
    {
        // A device opened from the settings or by a reconnection starts with a clean record.
        lastDevice = device;
        blocksAtLastPoll = blocksDelivered.load (std::memory_order_relaxed);
        pollsWithoutBlocks = 0;
    }

    if (isRunning (device) && ! (isTick && deviceStalled (*device)))
    {
        const auto isBack = status.state == State::lost;
        lostDeviceDescription.clear();
        setStatus (State::running, (isBack ? "Audio is back: " : "Audio: ") + describe (*device)
                                     + ", " + juce::String (juce::roundToInt (device->getCurrentSampleRate()))
                                     + " Hz, " + juce::String (device->getCurrentBufferSizeSamples()) + " samples");
    }
    else if (device != nullptr)
    {
        // Open but dead (a JACK server that quit closes its client) or silent (a card that was
        // unplugged). A fresh device object is made when it is opened again.
        lostDeviceDescription = describe (*device);
        lostSetup = manager.getAudioDeviceSetup();
        manager.closeAudioDevice();
        lastDevice = nullptr;
        setStatus (State::lost, "Audio stopped: " + lostDeviceDescription + " went away (" + whyDevicesGo
                                  + "). Quenfield reconnects when it is back.");
    }
    else if (lostDeviceDescription.isNotEmpty())
    {
        // Only the device that was lost is tried again: falling back to another one (say ALSA
        // while a JACK server restarts) could hold the sound card the server needs. Not as the
        // user's choice: the remembered setup stays what it was.
        if (isTick && mayOpen())
        {
            manager.setAudioDeviceSetup (lostSetup, false);

            if (isRunning (manager.getCurrentAudioDevice()))
                check (false);
        }
    }
    else if (isTick || status.message.isEmpty())
    {
        lookForADevice();
    }
}

bool AudioDeviceKeeper::deviceStalled (juce::AudioIODevice& device)
{
    const auto blocks = blocksDelivered.load (std::memory_order_relaxed);
    pollsWithoutBlocks = blocks == blocksAtLastPoll ? pollsWithoutBlocks + 1 : 0;
    blocksAtLastPoll = blocks;

    // A JACK client gets no blocks while none of its ports is connected, which is the user's
    // routing and not a fault; a JACK device that really stops closes itself.
    if (device.getTypeName() == "JACK")
        return false;

    return pollsWithoutBlocks >= stalledPollsForLoss;
}

void AudioDeviceKeeper::lookForADevice()
{
    const auto remembered = manager.createStateXml();

    if (remembered != nullptr && namesNoDevice (*remembered))
    {
        setStatus (State::noDevice, "No audio device is chosen: pick one in Audio Settings.");
        return;
    }

    if (status.state == State::noDevice && status.message.isNotEmpty()
        && (++pollsSinceLastTry < pollsBetweenSearches || ! mayOpen()))
        return;

    pollsSinceLastTry = 0;

    // A JACK server started or a card plugged in since the last look shows up in a new scan.
    for (auto* type : manager.getAvailableDeviceTypes())
        type->scanForDevices();

    const auto setup = startupSetup (remembered.get());
    const auto error = manager.initialise (numInputs, numOutputs, setup.get(), true);

    if (isRunning (manager.getCurrentAudioDevice()))
    {
        check (false);
        return;
    }

    setStatus (State::noDevice, "No audio device could be opened" + (error.isNotEmpty() ? " (" + error.trim() + ")" : juce::String())
                                  + ". " + whatToStart + ": Quenfield keeps looking.");
}

bool AudioDeviceKeeper::mayOpen() const
{
    return mayOpenDevices == nullptr || mayOpenDevices();
}

void AudioDeviceKeeper::setStatus (State state, const juce::String& message)
{
    const Status next { state, message };

    if (next == status)
        return;

    status = next;

    if (onStatusChange != nullptr)
        onStatusChange (status);
}

juce::String AudioDeviceKeeper::describe (const juce::AudioIODevice& device)
{
    return device.getTypeName() + " \"" + device.getName() + "\"";
}

//==============================================================================
std::unique_ptr<juce::XmlElement> AudioDeviceKeeper::startupSetup (const juce::XmlElement* remembered,
                                                                   const juce::StringArray& jackInputs,
                                                                   const juce::StringArray& jackOutputs)
{
    if (remembered != nullptr)
        return std::make_unique<juce::XmlElement> (*remembered);

    if (jackInputs.isEmpty() && jackOutputs.isEmpty())
        return {};

    // A server's hardware ports belong to its "system" client; other clients come and go.
    const auto pick = [] (const juce::StringArray& names)
    {
        return names.contains ("system") ? juce::String ("system") : names[0];
    };

    auto setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    setup->setAttribute ("deviceType", "JACK");
    setup->setAttribute ("audioOutputDeviceName", pick (jackOutputs));
    setup->setAttribute ("audioInputDeviceName", pick (jackInputs));
    return setup;
}

std::unique_ptr<juce::XmlElement> AudioDeviceKeeper::startupSetup (const juce::XmlElement* remembered)
{
    if (remembered != nullptr)
        return startupSetup (remembered, {}, {});

    // Asks the server with JackNoStartServer: looking never starts one.
    std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());

    if (jack == nullptr)
        return {};

    jack->scanForDevices();
    return startupSetup (nullptr, jack->getDeviceNames (true), jack->getDeviceNames (false));
}
