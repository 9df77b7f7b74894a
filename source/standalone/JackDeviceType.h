#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

// The framework's JACK device type with one fault mended. When a JACK server goes away, the
// framework's device forgets its client without closing it, so the JACK library keeps the device's
// callbacks and may call them seconds later, from its own threads: deleting the device then (as
// any reconnection does) lets those calls land in freed memory. Devices made through this type
// are the framework's inside a thin shell; a device that closed itself is not deleted with its
// shell but kept until the program ends, and deleted then only if it has been quiet for a while.
class JackDeviceType : public juce::AudioIODeviceType,
                       private juce::AudioIODeviceType::Listener
{
public:
    // The framework's JACK type, or (for tests) any type whose devices are to be kept this way.
    explicit JackDeviceType (std::unique_ptr<juce::AudioIODeviceType> framework = {});
    ~JackDeviceType() override;

    // Puts this type in place of the framework's JACK type of the manager. The manager's current
    // device, if it is a JACK one, is closed and opened again through this type.
    static void installInto (juce::AudioDeviceManager&);

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice*, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    // Devices that closed themselves and are kept until the program ends.
    int getNumKeptDevices() const  { return (int) kept.size(); }

    // How long a kept device must have been closed for it to be deleted at the end.
    static constexpr juce::uint32 quietMillisecondsBeforeDeletion = 10000;

private:
    class Shell;

    void audioDeviceListChanged() override  { callDeviceChangeListeners(); }
    void keep (std::unique_ptr<juce::AudioIODevice>);

    struct Kept
    {
        std::unique_ptr<juce::AudioIODevice> device;
        juce::uint32 closedAt;
    };

    std::unique_ptr<juce::AudioIODeviceType> inner;
    std::vector<Kept> kept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDeviceType)
};
