#pragma once

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <optional>

#include "AudioDeviceKeeper.h"
#include "AudioStatusBar.h"

// The standalone program's window: the audio status bar above the plug-in's editor. The
// framework's plug-in holder runs the processor on the audio device and keeps the settings (audio
// setup, input muting, the plug-in's state); the keeper watches the device.
class StandaloneWindow : public juce::DocumentWindow,
                         private juce::Value::Listener,
                         private juce::Timer
{
public:
    explicit StandaloneWindow (juce::PropertySet& settings);
    ~StandaloneWindow() override;

    void closeButtonPressed() override;

    // Writes the plug-in's state and the audio setup into the settings.
    void saveState();

private:
    class Content;
    struct EditorConstrainer;

    void valueChanged (juce::Value&) override;
    void timerCallback() override  { saveState(); }
    void showStatus (const AudioDeviceKeeper::Status&);

    juce::PropertySet& settings;
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    std::unique_ptr<AudioDeviceKeeper> keeper;
    juce::Value inputMuted;
    std::unique_ptr<EditorConstrainer> constrainer;
    Content* content = nullptr;
    std::optional<bool> shownMuted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
