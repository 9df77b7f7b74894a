#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <set>
#include <vector>

// A device type and devices the tests drive by hand: a device opens unless its name is marked
// unavailable, delivers blocks when told to, and can quit as a JACK client does when its server
// goes away. The type counts the devices deleted.
class FakeDeviceType;

class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (FakeDeviceType& t, const juce::String& deviceName, const juce::String& kind);
    ~FakeDevice() override;

    juce::StringArray getOutputChannelNames() override  { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override   { return { "L", "R" }; }
    juce::Array<double> getAvailableSampleRates() override  { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override  { return { 256 }; }
    int getDefaultBufferSize() override  { return 256; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override;
    void close() override  { stop(); opened = false; }
    bool isOpen() override  { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == nullptr)
            return;

        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }

    void stop() override
    {
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }

    bool isPlaying() override  { return callback != nullptr; }
    juce::String getLastError() override  { return {}; }
    int getCurrentBufferSizeSamples() override  { return 256; }
    double getCurrentSampleRate() override  { return 48000.0; }
    int getCurrentBitDepth() override  { return 32; }
    juce::BigInteger getActiveOutputChannels() const override  { return 3; }
    juce::BigInteger getActiveInputChannels() const override  { return 3; }
    int getOutputLatencyInSamples() override  { return 0; }
    int getInputLatencyInSamples() override  { return 0; }

    // Runs blocks of the given input through whoever listens, leaving their output in `output`.
    void deliver (int blocks, float input = 0.0f)
    {
        std::vector<float> in (256, input);
        const float* ins[] = { in.data(), in.data() };
        float* outs[] = { output[0].data(), output[1].data() };

        for (int i = 0; i < blocks && callback != nullptr; ++i)
            callback->audioDeviceIOCallbackWithContext (ins, 2, outs, 2, 256, {});
    }

    // What a JACK client does when its server quits: it closes itself, on another thread, so it
    // can be seen half way, stopped and still open.
    void serverQuits()  { close(); }
    void serverQuitsHalfWay()  { stop(); }

    std::array<std::vector<float>, 2> output { std::vector<float> (256), std::vector<float> (256) };

private:
    FakeDeviceType& type;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool opened = false;
};

class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeDeviceType (const juce::String& kind) : AudioIODeviceType (kind) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override  { return devices; }
    int getDefaultDeviceIndex (bool) const override  { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? devices.indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override  { return false; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        const auto name = outputName.isNotEmpty() ? outputName : inputName;
        return devices.contains (name) ? new FakeDevice (*this, name, getTypeName()) : nullptr;
    }

    juce::StringArray devices { "Desk", "Other" };
    std::set<juce::String> unavailable;
    FakeDevice* latest = nullptr;
    int devicesDeleted = 0;
};

inline FakeDevice::FakeDevice (FakeDeviceType& t, const juce::String& deviceName, const juce::String& kind)
    : AudioIODevice (deviceName, kind), type (t)
{
    type.latest = this;
}

inline FakeDevice::~FakeDevice()
{
    ++type.devicesDeleted;

    if (type.latest == this)
        type.latest = nullptr;
}

inline juce::String FakeDevice::open (const juce::BigInteger&, const juce::BigInteger&, double, int)
{
    if (type.unavailable.count (getName()) > 0)
        return "the device is not there";

    opened = true;
    return {};
}

