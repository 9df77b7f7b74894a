#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>

// Keeps the standalone program's audio device running and says how it is doing. It notices a
// device that stops (a JACK server that quits, a card that is unplugged), closes it and opens the
// same device again once it is back; with no device at all it keeps looking. It decides and
// reports; the window shows the report. Message thread only, apart from the audio callback.
class AudioDeviceKeeper : private juce::AudioIODeviceCallback,
                          private juce::ChangeListener,
                          private juce::Timer
{
public:
    enum class State
    {
        running,   // a device is open and delivering audio
        noDevice,  // nothing could be opened (or none is chosen)
        lost       // the device stopped while running; it is reopened when it comes back
    };

    struct Status
    {
        State state = State::noDevice;
        juce::String message;

        bool operator== (const Status& other) const { return state == other.state && message == other.message; }
        bool operator!= (const Status& other) const { return ! operator== (other); }
    };

    // The manager has been initialised already (or tried to be); the keeper only adds a callback
    // that counts audio blocks. Channel counts are those the program opens devices with.
    AudioDeviceKeeper (juce::AudioDeviceManager&, int numInputChannels, int numOutputChannels);
    ~AudioDeviceKeeper() override;

    // Looks at the device and acts: called every second by the keeper's own timer once started,
    // and directly by tests. Changes of the device manager are looked at as they happen.
    void poll()  { check (true); }
    void startPolling (int intervalMs = 1000)  { startTimer (intervalMs); }

    Status getStatus() const  { return status; }
    std::function<void (const Status&)> onStatusChange;

    // Asked before each attempt to open a device on its own; false holds the attempts back (while
    // the user has the audio settings open, say, whose lists every attempt would refresh).
    std::function<bool()> mayOpenDevices;

    // A non-JACK device that claims to run but delivers no block for this many polls is lost.
    static constexpr int stalledPollsForLoss = 3;

    //==============================================================================
    // Which device to open at start. A remembered choice comes first; with none, JACK when a
    // server runs (its "system" ports when it has them), and otherwise nothing, which leaves the
    // framework's default (ALSA on Linux). Null means "the framework's default".
    static std::unique_ptr<juce::XmlElement> startupSetup (const juce::XmlElement* remembered,
                                                           const juce::StringArray& jackInputs,
                                                           const juce::StringArray& jackOutputs);

    // The same, asking a running JACK server (if any) for its devices.
    static std::unique_ptr<juce::XmlElement> startupSetup (const juce::XmlElement* remembered);

    static juce::String describe (const juce::AudioIODevice&);

private:
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override  { check (false); }
    void timerCallback() override                                    { check (true); }

    // Only ticks measure how long a device has been silent: change messages come in bursts.
    void check (bool isTick);
    void setStatus (State, const juce::String& message);
    bool mayOpen() const;
    bool deviceStalled (juce::AudioIODevice&);
    void lookForADevice();

    juce::AudioDeviceManager& manager;
    const int numInputs, numOutputs;

    std::atomic<juce::uint64> blocksDelivered { 0 };
    juce::uint64 blocksAtLastPoll = 0;
    int pollsWithoutBlocks = 0;
    int pollsSinceLastTry = 0;

    juce::AudioIODevice* lastDevice = nullptr;
    juce::String lostDeviceDescription;
    juce::AudioDeviceManager::AudioDeviceSetup lostSetup;
    Status status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceKeeper)
};
