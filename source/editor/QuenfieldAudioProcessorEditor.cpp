/*
 * Builds the plug-in window: the constructor hands the processor to the menu bar, adds the panel,
 * the menu bar and the tooltips, fixes resize limits and an aspect ratio, then picks an opening
 * size from the primary display's usable height. The size helpers are static and all start from
 * defaultSize, so the ratio, the limits and the opening size agree with each other. A command-key
 * press drives the processor's undo history and then refreshes the menu bar's edit buttons.
 * resized splits the height between the bar and the panel by the product's ratio.
 */
#include "QuenfieldAudioProcessorEditor.h"

#include "processor/QuenfieldAudioProcessor.h"

namespace
{
// getAspectRatio and getInitialSize both start from this size, so its ratio is the ratio of the
// base size.
juce::Point<float> defaultSize (const ProductInfo& info)
{
    return { 1.5f * info.editorBaseWidth, 1.5f * info.editorBaseHeight };
}
} // namespace

QuenfieldAudioProcessorEditor::QuenfieldAudioProcessorEditor (QuenfieldAudioProcessor& p)
    : AudioProcessorEditor (p), pluginProcessor (p), mainPanel (p)
{
    menuBar.setProcessor (&pluginProcessor);

    // Stays empty when there is no primary display, and getInitialSize then keeps the default
    // size.
    std::optional<float> usableHeight;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        usableHeight = (float) display->userArea.getHeight();

    const auto initialSize = getInitialSize (productInfo, usableHeight);

    addAndMakeVisible (mainPanel);
    addAndMakeVisible (menuBar);
    tooltips.attachTo (*this);

    // Different minimum and maximum make the editor resizable by the host; no corner of its own.
    const auto limits = getSizeLimits (productInfo);
    setResizeLimits (limits.minimumWidth, limits.minimumHeight, limits.maximumWidth, limits.maximumHeight);

    const auto aspectRatio = getAspectRatio (productInfo);
    // A ratio of 0 lets the constrainer resize freely, which is the fallback when the ratio is not
    // positive.
    getConstrainer()->setFixedAspectRatio (aspectRatio > 0.0 ? aspectRatio : 0.0);

    // Not clamped to the limits: on a tall display the editor opens larger than a host may later
    // make it.
    setSize (initialSize.x, initialSize.y);
}

QuenfieldAudioProcessorEditor::~QuenfieldAudioProcessorEditor() = default;

double QuenfieldAudioProcessorEditor::getAspectRatio (const ProductInfo& info)
{
    const auto size = defaultSize (info);
    // The 1.5 scale cancels, so this is the base width over the base height.
    return (double) (size.x / size.y);
}

QuenfieldAudioProcessorEditor::SizeLimits QuenfieldAudioProcessorEditor::getSizeLimits (const ProductInfo& info)
{
    const auto aspectRatio = getAspectRatio (info);

    // Heights follow from the widths through the ratio and are truncated. At 2:1, a minimum width
    // of 800 gives a minimum height of 400.
    return { (int) info.editorMinWidth, (int) ((double) info.editorMinWidth / aspectRatio),
             (int) info.editorMaxWidth, (int) ((double) info.editorMaxWidth / aspectRatio) };
}

juce::Point<int> QuenfieldAudioProcessorEditor::getInitialSize (const ProductInfo& info, std::optional<float> usableDisplayHeight)
{
    auto size = defaultSize (info);

    if (usableDisplayHeight.has_value())
    {
        // Stored as a float on purpose: 0.7 x 430 is just below 301 in double precision.
        const auto height = (float) (0.7 * (double) *usableDisplayHeight);

        // Only a display whose 70% exceeds 300 pixels sets the size. A usable height of 1000 gives
        // a height of 700 and, at 2:1, a width of 1400; smaller displays keep the default size.
        if (height > 300.0f)
            size = { (float) ((double) height * getAspectRatio (info)), height };
    }

    // Truncated, not rounded.
    return { (int) size.x, (int) size.y };
}

bool QuenfieldAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Without the command modifier, or with Alt held, the key is left for others by returning
    // false.
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;

    // Lower-cased so that either case of the letter matches.
    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    const bool undo = letter == 'z' && ! mods.isShiftDown();
    // Ctrl+Shift+Y is neither undo nor redo, so it falls through to return false.
    const bool redo = (letter == 'z' && mods.isShiftDown()) || (letter == 'y' && ! mods.isShiftDown());

    if (! undo && ! redo)
        return false;

    if (undo)
        pluginProcessor.history.undo();
    else
        pluginProcessor.history.redo();

    // The menu bar's undo and redo buttons follow the history's new state.
    menuBar.refreshEditButtons();
    return true;
}

void QuenfieldAudioProcessorEditor::paint (juce::Graphics&)
{
    // The menu bar and the panel cover the editor.
}

void QuenfieldAudioProcessorEditor::resized()
{
    const auto H = (float) getHeight();
    // Both parts are truncated. With H 400 and a ratio of 0.125, the bar is 50 high and the panel
    // is 350 high, starting at y 50.
    const int barHeight = (int) (H * productInfo.menuBarHeightRatio);

    mainPanel.setBounds (0, barHeight, getWidth(), (int) ((1.0f - productInfo.menuBarHeightRatio) * H));
    menuBar.setBounds (0, 0, getWidth(), barHeight);
}
