/*
 * Draws the standalone strip as one device row and an optional muted-input row stacked from the
 * top. The device row's height and colour depend on whether the device state is running.
 * getPreferredHeight, paint and resized all derive the row heights the same way, so changing one
 * row height means changing that shared arithmetic.
 */
#include "AudioStatusBar.h"

#include "look/PanelFonts.h"

namespace
{
// Device row background while running; problemColour replaces it in any other state.
const juce::Colour barColour { 0xff27374d };
const juce::Colour barText { 0xffdde6ed };
const juce::Colour problemColour { 0xffa8322d };
const juce::Colour mutedColour { 0xfff2c14e };
// Dark text on the muted row; it is also the unmute button's background, with mutedColour as that
// button's text.
const juce::Colour mutedTextColour { 0xff1d2633 };

// A problem gets room for three lines, the muted input's notice for two, so that both can be read
// whole in the narrowest window.
constexpr int problemRowHeight = 52;
constexpr int mutedRowHeight = 40;
constexpr int buttonWidth = 120;

// Sets only the background and the text colour shown while the button is not toggled on.
void styleButton (juce::TextButton& button, juce::Colour background, juce::Colour text)
{
    button.setColour (juce::TextButton::buttonColourId, background);
    button.setColour (juce::TextButton::textColourOffId, text);
}
} // namespace

AudioStatusBar::AudioStatusBar()
{
    for (auto* label : { &deviceText, &mutedText })
    {
        label->setFont (PanelFonts::plain (14.0f));
        label->setJustificationType (juce::Justification::centredLeft);
        // Lets a long message squeeze to 80% width before it is cut off; the tooltip set in
        // setDeviceStatus still carries all of it.
        label->setMinimumHorizontalScale (0.8f);
        // Labels take no clicks, so only the buttons react.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
    }

    deviceText.setColour (juce::Label::textColourId, barText);
    mutedText.setColour (juce::Label::textColourId, mutedTextColour);
    mutedText.setText ("Input muted to prevent feedback. Use headphones, then unmute:", juce::dontSendNotification);

    styleButton (settingsButton, barColour.brighter (0.25f), barText);
    styleButton (unmuteButton, mutedTextColour, mutedColour);

    // Callbacks are checked at click time, so a click before the owner sets them does nothing.
    settingsButton.onClick = [this] { if (onShowSettings != nullptr) onShowSettings(); };
    unmuteButton.onClick = [this] { if (onUnmute != nullptr) onUnmute(); };

    addAndMakeVisible (settingsButton);
    // The unmute button and its text start hidden, until setInputMuted(true).
    addChildComponent (unmuteButton);
    mutedText.setVisible (false);

    // Gives the bar a message and the problem row's height before the first status arrives.
    setDeviceStatus ({ AudioDeviceKeeper::State::noDevice, "Looking for an audio device..." });
}

void AudioStatusBar::setDeviceStatus (const AudioDeviceKeeper::Status& newStatus)
{
    deviceStatus = newStatus;
    deviceText.setText (newStatus.message, juce::dontSendNotification);
    deviceText.setTooltip (newStatus.message);
    // Lays the rows out again because the device row's height changes with the state. The
    // component's own size is not changed here.
    resized();
    repaint();
}

void AudioStatusBar::setInputMuted (bool muted)
{
    inputMuted = muted;
    mutedText.setVisible (muted);
    unmuteButton.setVisible (muted);
    resized();
    repaint();
}

int AudioStatusBar::getPreferredHeight() const
{
    // Running gives 30 px, any other state 52 px, and muting adds 40. Example: lost and muted
    // needs 92 px.
    const auto deviceRow = deviceStatus.state == AudioDeviceKeeper::State::running ? rowHeight : problemRowHeight;
    return deviceRow + (inputMuted ? mutedRowHeight : 0);
}

void AudioStatusBar::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    const auto deviceRowHeight = getPreferredHeight() - (inputMuted ? mutedRowHeight : 0);

    g.setColour (deviceStatus.state == AudioDeviceKeeper::State::running ? barColour : problemColour);
    // If the bounds are shorter than preferred, removeFromTop takes only what remains.
    g.fillRect (area.removeFromTop (deviceRowHeight));

    if (inputMuted)
    {
        g.setColour (mutedColour);
        g.fillRect (area.removeFromTop (mutedRowHeight));
    }
}

void AudioStatusBar::resized()
{
    auto area = getLocalBounds();
    const auto deviceRowHeight = getPreferredHeight() - (inputMuted ? mutedRowHeight : 0);

    // The 6 and 3 px margins leave a 52 px problem row 46 px tall. A 24 px button (rowHeight - 6)
    // is centred in it.
    auto deviceRow = area.removeFromTop (deviceRowHeight).reduced (6, 3);
    settingsButton.setBounds (deviceRow.removeFromRight (buttonWidth).withSizeKeepingCentre (buttonWidth, rowHeight - 6));
    deviceText.setBounds (deviceRow.withTrimmedRight (6));

    if (inputMuted)
    {
        auto mutedRow = area.removeFromTop (mutedRowHeight).reduced (6, 3);
        unmuteButton.setBounds (mutedRow.removeFromRight (buttonWidth).withSizeKeepingCentre (buttonWidth, rowHeight - 6));
        // Text takes what the 120 px button leaves, less a 6 px gap.
        mutedText.setBounds (mutedRow.withTrimmedRight (6));
    }
}
