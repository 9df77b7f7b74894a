/*
 * Puts a JACK device type in front of the framework's own. It wraps each device the framework
 * creates in a Shell that forwards every call. When a Shell is destroyed, it hands its inner
 * device to the type instead of deleting it, but only if that device was opened and then closed or
 * stopped on its own rather than through close(). The type's destructor leaks the kept devices
 * that closed too recently and deletes the rest. installInto swaps the manager's framework JACK
 * type for this one and reopens a JACK device that was open at the time.
 */
#include "JackDeviceType.h"

// The framework's device, handed over to the type instead of being deleted when it closed itself.
class JackDeviceType::Shell : public juce::AudioIODevice
{
public:
    // The name and type name are copied from the inner device, which must not be null;
    // createDevice only builds a Shell around a non-null device.
    Shell (JackDeviceType& t, std::unique_ptr<juce::AudioIODevice> d)
        : AudioIODevice (d->getName(), d->getTypeName()), type (t), device (std::move (d))
    {
    }

    // The device closes itself on a JACK thread, stopping first: it may be seen stopped and
    // still open, half way through, when the manager lets go of it.
    ~Shell() override
    {
        // For example, after a successful start and a device that no longer plays, the device
        // counts as stopped by itself even though stop() was never called.
        const auto stoppedItself = stoppedByItself || (started && ! device->isPlaying());

        // After close() was the last open or close call, the device is destroyed with the Shell as
        // usual.
        if (wasOpened && ! closedHere && (stoppedItself || ! device->isOpen()))
            type.keep (std::move (device));
    }

    juce::AudioIODevice& getDevice() const  { return *device; }

    // Every query and control call goes straight to the inner device.
    juce::StringArray getOutputChannelNames() override     { return device->getOutputChannelNames(); }
    juce::StringArray getInputChannelNames() override      { return device->getInputChannelNames(); }
    juce::Array<double> getAvailableSampleRates() override { return device->getAvailableSampleRates(); }
    juce::Array<int> getAvailableBufferSizes() override    { return device->getAvailableBufferSizes(); }
    int getDefaultBufferSize() override                    { return device->getDefaultBufferSize(); }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override
    {
        closedHere = false;
        const auto error = device->open (inputs, outputs, rate, size);
        // Becomes true only once an open succeeds, and stays true after later failures.
        wasOpened = wasOpened || device->isOpen();
        return error;
    }

    void close() override
    {
        closedHere = true;
        device->close();
    }

    bool isOpen() override                                  { return device->isOpen(); }

    void start (juce::AudioIODeviceCallback* callback) override
    {
        device->start (callback);
        // Stays false if start did not leave the device playing.
        started = device->isPlaying();
    }

    void stop() override
    {
        // Read before device->stop(), which would leave the device not playing in either case.
        // This is the only point that tells a stop by itself from this one.
        stoppedByItself = stoppedByItself || (started && ! device->isPlaying());
        started = false;
        device->stop();
    }

    bool isPlaying() override                               { return device->isPlaying(); }
    juce::String getLastError() override                    { return device->getLastError(); }
    int getCurrentBufferSizeSamples() override              { return device->getCurrentBufferSizeSamples(); }
    double getCurrentSampleRate() override                  { return device->getCurrentSampleRate(); }
    int getCurrentBitDepth() override                       { return device->getCurrentBitDepth(); }
    juce::BigInteger getActiveOutputChannels() const override { return device->getActiveOutputChannels(); }
    juce::BigInteger getActiveInputChannels() const override  { return device->getActiveInputChannels(); }
    int getOutputLatencyInSamples() override                { return device->getOutputLatencyInSamples(); }
    int getInputLatencyInSamples() override                 { return device->getInputLatencyInSamples(); }
    bool hasControlPanel() const override                   { return device->hasControlPanel(); }
    bool showControlPanel() override                        { return device->showControlPanel(); }
    bool setAudioPreprocessingEnabled (bool enabled) override { return device->setAudioPreprocessingEnabled (enabled); }
    int getXRunCount() const noexcept override              { return device->getXRunCount(); }

private:
    JackDeviceType& type;
    std::unique_ptr<juce::AudioIODevice> device;
    // wasOpened and stoppedByItself only ever turn true. closedHere is set by close() and cleared
    // by open().
    bool wasOpened = false, closedHere = false, started = false, stoppedByItself = false;
};

//==============================================================================
JackDeviceType::JackDeviceType (std::unique_ptr<juce::AudioIODeviceType> framework)
    : AudioIODeviceType (framework != nullptr ? framework->getTypeName() : juce::String ("JACK")),
      inner (framework != nullptr ? std::move (framework)
                                  : std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK()))
{
    // The framework type may not exist, so every method checks inner and answers empty, -1 or null
    // without it.
    if (inner != nullptr)
        inner->addListener (this);
}

JackDeviceType::~JackDeviceType()
{
    if (inner != nullptr)
        inner->removeListener (this);

    // A device that closed itself only moments ago may still be called by the JACK library: it is
    // left to the end of the process.
    const auto now = juce::Time::getMillisecondCounter();

    // Entries not released here are deleted when kept is destroyed.
    for (auto& k : kept)
        if (now - k.closedAt < quietMillisecondsBeforeDeletion)
            k.device.release();
}

void JackDeviceType::keep (std::unique_ptr<juce::AudioIODevice> device)
{
    kept.push_back ({ std::move (device), juce::Time::getMillisecondCounter() });
}

void JackDeviceType::installInto (juce::AudioDeviceManager& manager)
{
    juce::AudioIODeviceType* framework = nullptr;

    // Skips a JackDeviceType already installed, so a second call finds nothing and returns.
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK" && dynamic_cast<JackDeviceType*> (type) == nullptr)
            framework = type;

    if (framework == nullptr)
        return;

    // A JACK device open now is one of the framework's: it is opened again as one of ours.
    const auto reopen = manager.getCurrentAudioDeviceType() == "JACK" && manager.getCurrentAudioDevice() != nullptr;
    // Taken before the close so that the same setup can be applied to the new type.
    const auto setup = manager.getAudioDeviceSetup();

    // Closed before its type is removed, since the open device came from that type.
    if (reopen)
        manager.closeAudioDevice();

    manager.removeAudioDeviceType (framework);

    auto replacement = std::make_unique<JackDeviceType>();
    // Scanned before it is added, so the manager sees its device names at once.
    replacement->scanForDevices();
    manager.addAudioDeviceType (std::move (replacement));

    // false keeps the reopen from being treated as the user's choice of device.
    if (reopen)
        manager.setAudioDeviceSetup (setup, false);
}

void JackDeviceType::scanForDevices()
{
    if (inner != nullptr)
        inner->scanForDevices();
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return inner != nullptr ? inner->getDeviceNames (wantInputNames) : juce::StringArray();
}

int JackDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    return inner != nullptr ? inner->getDefaultDeviceIndex (forInput) : -1;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    // Only Shells belong to this type; the index is looked up on the device they wrap, which the
    // framework type knows. Any other device gets -1.
    if (auto* shell = dynamic_cast<Shell*> (device); shell != nullptr && inner != nullptr)
        return inner->getIndexOfDevice (&shell->getDevice(), asInput);

    return -1;
}

bool JackDeviceType::hasSeparateInputsAndOutputs() const
{
    // Without a framework type, reports separate inputs and outputs.
    return inner == nullptr || inner->hasSeparateInputsAndOutputs();
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    if (inner == nullptr)
        return nullptr;

    std::unique_ptr<juce::AudioIODevice> device (inner->createDevice (outputDeviceName, inputDeviceName));
    // The caller owns the returned Shell; null when the framework type could not create the
    // device.
    return device != nullptr ? new Shell (*this, std::move (device)) : nullptr;
}
