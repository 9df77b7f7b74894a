#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "look/PanelFonts.h"

#include <array>
#include <functional>
#include <vector>

// A gain-reduction meter: one or more bars hanging from 0 dB at the top down to -24 dB, a peak
// mark that holds briefly, and the current reduction as a number below. Each reading returns the
// largest reduction in dB since it was last called; the meter adds the ballistics (an instant
// rise, a steady fall, a short hold of the peak mark), so that it reads like the level meters.
//
// It keeps two pictures of itself, with what its parent paints behind it (so that it can be
// opaque): without levels, and with every bar lit to the bottom. A paint copies the first and,
// over each bar's reach, the second; a refresh repaints only the meter's own small area.
class GainReductionMeter : public juce::Component
{
public:
    static constexpr size_t maxBars = 2;
    static constexpr float rangeDb = 24.0f;          // bottom of the scale, as a reduction
    static constexpr float fallDbPerSecond = 30.0f;
    static constexpr double peakHoldSeconds = 1.0;
    // A longer pause between refreshes (the editor was closed or hidden) makes the readings stale.
    static constexpr double staleAfterSeconds = 0.75;

    // `name` is what the reduction belongs to ("Compression"); one bar per reading (1 or 2).
    GainReductionMeter (juce::String name, std::vector<std::function<float()>> readings);

    // Takes the readings and moves the bars on by the time since the last refresh; repaints when
    // what is shown changed.
    void refresh();
    // The same with the time passed given. After a pause longer than staleAfterSeconds the
    // readings hold the largest reduction of the whole pause, not the reduction now: they are
    // dropped and the bars start again from none.
    void advance (double seconds);

    // Drawn faded, for a bypassed section.
    void setDimmed (bool);
    bool isDimmed() const noexcept  { return dimmed; }

    // The heights of the caption ("GR") and of the read-out's text.
    void setTextHeights (float caption, float readout);

    // The reduction a bar shows now and its peak mark, in dB (0 or more).
    float getShownReduction (size_t bar) const  { return bars[bar].shown; }
    float getPeak (size_t bar) const            { return bars[bar].peak; }
    size_t getNumBars() const noexcept          { return readings.size(); }

    // The current reduction as a screen reader reads it, the larger of the bars: "4.5 dB".
    juce::String getReductionText() const;

    // The y of a reduction (in dB, 0 or more) on a track from top to bottom.
    static float reductionToY (float reductionDb, float top, float bottom) noexcept;

    void paint (juce::Graphics&) override;
    void resized() override                  { invalidatePictures(); }
    void moved() override                    { invalidatePictures(); }
    void parentHierarchyChanged() override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    struct Bar
    {
        float shown = 0.0f, peak = 0.0f;
        double peakAge = 0.0;
    };

    // What the last paint drew, in whole pixels and text, to skip repaints that change nothing.
    struct Drawn
    {
        std::array<int, maxBars> levelY {}, peakY {};
        juce::String text;
        bool operator== (const Drawn& o) const { return levelY == o.levelY && peakY == o.peakY && text == o.text; }
    };

    // One per bar, the rest empty.
    std::array<juce::Rectangle<float>, maxBars> getTracks() const;
    juce::Rectangle<float> getReadoutArea() const;
    juce::Rectangle<float> getCaptionArea() const;
    juce::String getReadoutText() const;
    Drawn whatWouldBeDrawn() const;
    float largestShown() const;
    float getScaleFontHeight() const;

    void invalidatePictures();
    void drawPictures (float pixelScale);
    void drawStatic (juce::Graphics&) const;

    juce::String name;
    std::vector<std::function<float()>> readings;
    std::array<Bar, maxBars> bars {};
    bool dimmed = false;
    float captionHeight = 12.0f, readoutHeight = 11.0f;
    double lastRefresh = 0.0;
    Drawn drawn;

    static constexpr float dimmedOpacity = 0.35f;
    juce::Font readoutFont = PanelFonts::plain (11.0f);
    juce::Image unlit, lit;
    float pictureScale = 0.0f;
    bool pictureDimmed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainReductionMeter)
};
