#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

#include "QuenfieldGUI.h"
#include "look/HoverTooltips.h"
#include "menubar/MenuBar.h"
#include "presets/ProductInfo.h"

class QuenfieldAudioProcessor;

// The plug-in's window: the menu bar along the top and the control panel below it. It opens at a
// size that follows the main display, and the host may resize it within fixed limits, always at
// 2:1; everything inside scales with it.
class QuenfieldAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuenfieldAudioProcessorEditor (QuenfieldAudioProcessor&);
    ~QuenfieldAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, whichever control has the focus: the knobs pass
    // keys with modifiers on to here.
    bool keyPressed (const juce::KeyPress&) override;

    // The size the editor opens at, given the usable height of the primary display (none when
    // there is no display).
    static juce::Point<int> getInitialSize (const ProductInfo&, std::optional<float> usableDisplayHeight);

    struct SizeLimits
    {
        int minimumWidth, minimumHeight, maximumWidth, maximumHeight;
    };

    static SizeLimits getSizeLimits (const ProductInfo&);
    static double getAspectRatio (const ProductInfo&);

private:
    friend struct EditorTestAccess;

    QuenfieldAudioProcessor& pluginProcessor;
    ProductInfo productInfo;
    QuenfieldGUI mainPanel;
    MenuBar menuBar;
    HoverTooltips tooltips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenfieldAudioProcessorEditor)
};
