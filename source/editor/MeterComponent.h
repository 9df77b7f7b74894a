#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "dsp/ExactlyEqual.h"

#include <array>
#include <functional>
#include <memory>

// A stereo level meter on a decibel scale from -60 dB to maxDb. It has no ballistics of its
// own: the processor smooths the levels. It shows the levels it read last, when it was built
// or refreshed.
//
// It keeps a picture of itself, with what its parent paints behind it (so that it is opaque
// in an opaque parent and the parent need not paint there), and redraws in it only what a
// refresh changes; painting copies the picture. What lies above a bar's top is copied from a
// picture of the meter without levels, what lies below it from one with the bars lit to the
// top in the bar's colour (each made once, when first needed); only the few rows around the
// top are drawn.
class MeterComponent : public juce::Component
{
public:
    MeterComponent (std::function<float()> leftLevel, std::function<float()> rightLevel,
                    juce::String title, float maxDb);

    // Reads the levels afresh, redraws what they change and repaints that on screen: the part
    // of a bar around its old and new top; the whole bar when its colour changes. Nothing when
    // a level moved by less than the screen shows.
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    // The y of a decibel value on a track from top to bottom.
    float levelToY (float db, float top, float bottom) const;

    // A linear level as the meter shows it: -60 dB for silence and anything quieter, at most maxDb.
    float toDisplayDecibels (float linearLevel) const;

    // The colour of a bar's glow, highlight and cap at a level.
    static juce::Colour levelColour (float db);

    // The levels as a screen reader reads them: "left -12.3 dB, right -14.0 dB".
    juce::String getLevelText() const;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    std::array<juce::Rectangle<float>, 2> getBarBounds() const;
    static juce::Rectangle<float> getTrack (juce::Rectangle<float> bar);

    // Where a bar's level is drawn, and in which colour.
    struct LevelShape
    {
        bool visible = false;
        float top = 0.0f;
        juce::Colour colour;

        bool operator== (const LevelShape& other) const noexcept
        {
            return visible == other.visible && (! visible || (exactlyEqual (top, other.top) && colour == other.colour));
        }
    };

    LevelShape getLevelShape (juce::Rectangle<float> track, float linearLevel) const;
    juce::Rectangle<int> getChangedArea (juce::Rectangle<float> track, const LevelShape& before, const LevelShape& after) const;

    void drawUnderLevels (juce::Graphics&) const; // title, bar cases, tracks and tick lines
    void drawLevel (juce::Graphics&, juce::Rectangle<float> track, const LevelShape&, bool withCap) const;
    void drawOverLevels (juce::Graphics&) const;  // gloss and scale numbers

    // Draws the whole meter, with these levels, into an image of the picture's size, within
    // an area of the component.
    void drawMeter (juce::Image& target, juce::Rectangle<int> area, const std::array<LevelShape, 2>& levels, bool withCaps,
                    bool withOverLayer = true);
    // Redraws the rows around a bar's top in the picture: its background and the layer over
    // the levels copied, the level drawn between them.
    void redrawAroundTop (juce::Rectangle<int> area);
    std::array<LevelShape, 2> getShownShapes() const;
    bool pictureIsCurrent (float scale) const;

    // The meter without levels (0), or with both bars lit to the top in a level colour (1 to 4).
    const juce::Image& getLayer (size_t index);
    juce::Rectangle<int> toPicturePixels (juce::Rectangle<int> area) const;

    std::function<float()> leftLevel, rightLevel;
    juce::String title;
    float maxDb;

    std::array<float, 2> shownLevels {};

    // The parts that stay the same between paints, drawn once per size.
    juce::Image underLevels, overLevels;

    // The whole meter as it shows now, at the display's pixel density, and what it was drawn for.
    juce::Image picture;
    float pictureScale = 0.0f;
    juce::Rectangle<int> parentBoundsWhenDrawn;
    std::array<juce::Image, 5> layers;   // see getLayer
    juce::Image baseLayer;               // the parent's background and what lies under the levels

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
