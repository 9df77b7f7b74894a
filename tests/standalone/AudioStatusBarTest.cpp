/*
 * Tests the audio status bar as the standalone program shows it: for each device status and muted
 * flag, it checks the bar's preferred height, its label text and which buttons show and fit inside
 * it. It also checks that each button calls its own handler. Finally it writes a PNG of each state
 * at two window widths into the screenshot folder.
 */
#include <gtest/gtest.h>

#include "standalone/AudioStatusBar.h"

#ifndef QUENFIELD_SCREENSHOT_DIR
 #error "QUENFIELD_SCREENSHOT_DIR must name the folder for the pictures"
#endif

// Hands the tests the bar's two buttons and its device label by reference, so they can be read and
// clicked directly.
struct AudioStatusBarTestAccess
{
    static juce::TextButton& settings (AudioStatusBar& b)  { return b.settingsButton; }
    static juce::TextButton& unmute (AudioStatusBar& b)    { return b.unmuteButton; }
    static juce::Label& deviceText (AudioStatusBar& b)     { return b.deviceText; }
};

namespace
{
using State = AudioDeviceKeeper::State;
using Access = AudioStatusBarTestAccess;

// Statuses with messages like those the keeper reports; the label must show each message
// unchanged.
const AudioDeviceKeeper::Status running { State::running, "Audio: JACK \"system\", 48000 Hz, 512 samples" };
const AudioDeviceKeeper::Status lost { State::lost, "Audio stopped: JACK \"system\" went away (server quit or device "
                                                    "unplugged). Quenfield reconnects when it is back." };
const AudioDeviceKeeper::Status none { State::noDevice, "No audio device could be opened. Start a JACK server or plug in a "
                                                        "sound card: Quenfield keeps looking." };
} // namespace

TEST (AudioStatusBar, RowsFollowTheDeviceAndTheMutedInput)
{
    AudioStatusBar bar;

    // A running device takes one row of rowHeight, a lost or missing one a 52-pixel row, and a
    // muted input adds a 40-pixel row for the unmute button, so "none, muted" expects 52 + 40 =
    // 92.
    const struct { AudioDeviceKeeper::Status status; bool muted; int height; } cases[] = {
        { running, false, AudioStatusBar::rowHeight },
        { running, true, AudioStatusBar::rowHeight + 40 },
        { lost, false, 52 },
        { none, true, 52 + 40 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status.message);
        bar.setDeviceStatus (c.status);
        bar.setInputMuted (c.muted);
        // Sized to its own preferred height, so the bounds checks below test the layout that
        // height gives.
        bar.setSize (800, bar.getPreferredHeight());

        EXPECT_EQ (bar.getPreferredHeight(), c.height);
        EXPECT_EQ (Access::deviceText (bar).getText(), c.status.message);
        EXPECT_EQ (Access::unmute (bar).isVisible(), c.muted);
        EXPECT_TRUE (Access::settings (bar).isVisible());
        EXPECT_TRUE (bar.getLocalBounds().contains (Access::settings (bar).getBounds()));
        // The unmute button's place is checked only when it shows.
        EXPECT_TRUE (! c.muted || bar.getLocalBounds().contains (Access::unmute (bar).getBounds()));
    }
}

TEST (AudioStatusBar, ButtonsAskForTheSettingsAndForTheInput)
{
    AudioStatusBar bar;
    bar.setInputMuted (true);

    int settingsAsked = 0, unmuteAsked = 0;
    bar.onShowSettings = [&] { ++settingsAsked; };
    bar.onUnmute = [&] { ++unmuteAsked; };

    Access::settings (bar).triggerClick();
    Access::unmute (bar).triggerClick();
    // The dispatch loop runs for 50 ms because a JUCE button's triggerClick posts the click as a
    // message rather than calling the handler at once.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (settingsAsked, 1);
    EXPECT_EQ (unmuteAsked, 1);
}

TEST (AudioStatusBar, PicturesOfItsStates)
{
    // Pictures to look at, at the narrowest and the widest window.
    const juce::File folder (QUENFIELD_SCREENSHOT_DIR);
    ASSERT_TRUE (folder.createDirectory());

    const struct { const char* name; AudioDeviceKeeper::Status status; bool muted; } states[] = {
        { "running-muted", running, true },
        { "running", running, false },
        { "lost", lost, false },
        { "no-device-muted", none, true },
    };

    for (const auto& s : states)
    {
        for (const auto width : { 400, 1600 })
        {
            AudioStatusBar bar;
            bar.setDeviceStatus (s.status);
            bar.setInputMuted (s.muted);
            bar.setSize (width, bar.getPreferredHeight());

            const auto image = bar.createComponentSnapshot (bar.getLocalBounds());
            const auto file = folder.getChildFile ("status-bar-" + juce::String (s.name) + "-" + juce::String (width) + ".png");
            // Deleted first because a FileOutputStream on an existing file writes after its old
            // contents.
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out)) << file.getFullPathName();
        }
    }
}
