#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "AudioDeviceKeeper.h"

// The standalone program's strip above the editor: how the audio device is doing, a button for the
// audio settings and, while the input is muted against feedback, a second row that says so and
// unmutes it with one click.
class AudioStatusBar : public juce::Component
{
public:
    AudioStatusBar();

    void setDeviceStatus (const AudioDeviceKeeper::Status&);
    void setInputMuted (bool muted);

    // Height for the rows currently shown.
    int getPreferredHeight() const;

    std::function<void()> onShowSettings, onUnmute;

    // The height of the device's row while it runs.
    static constexpr int rowHeight = 30;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    friend struct AudioStatusBarTestAccess;

    AudioDeviceKeeper::Status deviceStatus;
    bool inputMuted = false;

    juce::Label deviceText, mutedText;
    juce::TextButton settingsButton { "Audio Settings..." }, unmuteButton { "Unmute input" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioStatusBar)
};
