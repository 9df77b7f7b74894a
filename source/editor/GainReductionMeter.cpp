/*
 * Shows from one up to maxBars gain-reduction bars polled from reading callbacks, each with a
 * falling level, a held peak line, a dB scale, a "GR" caption and a readout of the largest value.
 * refresh measures the time since the previous call and passes it to advance, which polls every
 * reading, updates the ballistics and repaints only when a rounded pixel row or the readout text
 * changes. Painting copies two cached images at the device's pixel scale: unlit, holding the
 * background, caption, cases and scale, and lit, the same with full bars. Each bar shows a clipped
 * slice of lit, from the track top down to its level. The images are rebuilt when the scale or
 * dimming changes, and dropped when text heights or the parent change.
 */
#include "GainReductionMeter.h"

#include "MeterAccessibility.h"
#include "dsp/ExactlyEqual.h"
#include "look/PanelFonts.h"
#include "look/PanelRounding.h"

#include <algorithm>
#include <cmath>

namespace
{
using PanelRounding::roundi;

// The dB value sets the mark's depth on the track; major marks get brighter lines and numbers.
struct ScaleMark
{
    int db;
    bool major;
};

// In the order their numbers are placed: where numbers would touch, the later ones are left out.
constexpr ScaleMark scaleMarks[] = { { 0, true }, { 24, true }, { 12, true }, { 6, true }, { 18, false }, { 3, false }, { 9, false } };

// Below this a reduction reads as none: the meter shows no bar and "0.0 dB".
constexpr float shownFloor = 0.05f;

const juce::Colour captionColour (0xff97a7ba), readoutColour (0xdcdfe5ee);
const juce::Colour fillTop (0xffffcf3a), fillBottom (0xffff7a12), peakColour (0xffffe7a0);

// NaN and infinities read as no reduction, and negative values clamp to 0.
float finiteReduction (float db)
{
    return std::isfinite (db) ? std::max (0.0f, db) : 0.0f;
}
} // namespace

GainReductionMeter::GainReductionMeter (juce::String sectionName, std::vector<std::function<float()>> newReadings)
    : name (std::move (sectionName)), readings (std::move (newReadings))
{
    // With assertions off, an empty list gets one reading that always returns 0, and readings past
    // maxBars are dropped.
    jassert (! readings.empty() && readings.size() <= maxBars);
    readings.resize (std::clamp (readings.size(), (size_t) 1, maxBars), [] { return 0.0f; });

    setTitle (name + " gain reduction");
    // Nothing to click or focus: the meter only shows.
    setInterceptsMouseClicks (false, false);

    // What piled up while no meter was reading (no editor open) is old news.
    for (auto& reading : readings)
        reading();

    // The first refresh measures from construction.
    lastRefresh = juce::Time::getMillisecondCounterHiRes();
}

void GainReductionMeter::refresh()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // A negative difference counts as no time passed.
    const double seconds = std::max (0.0, (now - lastRefresh) * 0.001);
    lastRefresh = now;
    advance (seconds);
}

void GainReductionMeter::advance (double seconds)
{
    // After a gap longer than staleAfterSeconds, bars and peaks restart from zero instead of
    // falling slowly from old values. Readings are still polled in that case, so each callback is
    // drained.
    const bool stale = seconds > staleAfterSeconds;

    for (size_t i = 0; i < readings.size(); ++i)
    {
        auto& bar = bars[i];
        const float reading = finiteReduction (readings[i]());

        if (stale)
        {
            bar = {};
            continue;
        }

        // Up at once, down at a steady rate: a short peak stays in sight for a moment.
        bar.shown = std::max (reading, bar.shown - fallDbPerSecond * (float) seconds);

        // A peak holds while the bar is below it. Once peakHoldSeconds have passed, it falls at
        // the same rate as the bar, but never below the bar.
        if (bar.shown >= bar.peak)
        {
            bar.peak = bar.shown;
            bar.peakAge = 0.0;
        }
        else
        {
            bar.peakAge += seconds;

            if (bar.peakAge > peakHoldSeconds)
                bar.peak = std::max (bar.shown, bar.peak - fallDbPerSecond * (float) seconds);
        }
    }

    // Changes smaller than a pixel row cause no repaint.
    if (const auto now = whatWouldBeDrawn(); ! (now == drawn))
        repaint();
}

// No repaint when the state is unchanged. Otherwise paint sees that pictureDimmed differs and
// rebuilds both images.
void GainReductionMeter::setDimmed (bool shouldBeDimmed)
{
    if (dimmed == shouldBeDimmed)
        return;

    dimmed = shouldBeDimmed;
    repaint();
}

// The caption and scale numbers are baked into the cached images, so those must be redrawn.
void GainReductionMeter::setTextHeights (float caption, float readout)
{
    captionHeight = caption;
    readoutHeight = readout;
    readoutFont = PanelFonts::plain (readout);
    invalidatePictures();
}

// The scale numbers are three quarters of the readout's height, and never under 5.
float GainReductionMeter::getScaleFontHeight() const
{
    return std::max (5.0f, 0.75f * readoutHeight);
}

// The readout and the accessible text report the deepest bar.
float GainReductionMeter::largestShown() const
{
    float largest = 0.0f;
    for (size_t i = 0; i < readings.size(); ++i)
        largest = std::max (largest, bars[i].shown);
    return largest;
}

// The accessible text has no minus sign, unlike the visible readout; below shownFloor both say
// 0.0.
juce::String GainReductionMeter::getReductionText() const
{
    const auto db = largestShown();
    return juce::String (db < shownFloor ? 0.0f : db, 1) + " dB";
}

juce::String GainReductionMeter::getReadoutText() const
{
    const auto db = largestShown();
    return db < shownFloor ? juce::String ("0.0 dB") : "-" + juce::String (db, 1) + " dB";
}

// 0 dB maps to the track top and rangeDb to its bottom, with values clamped in between; half of
// rangeDb lands mid-track.
float GainReductionMeter::reductionToY (float reductionDb, float top, float bottom) noexcept
{
    return top + std::clamp (reductionDb, 0.0f, rangeDb) / rangeDb * (bottom - top);
}

juce::Rectangle<float> GainReductionMeter::getCaptionArea() const
{
    return { 0.0f, 0.0f, (float) getWidth(), 0.127f * (float) getHeight() };
}

juce::Rectangle<float> GainReductionMeter::getReadoutArea() const
{
    const float h = (float) getHeight();
    return { 0.0f, 0.835f * h, (float) getWidth(), 0.165f * h };
}

// Only the first readings.size() entries are filled; the rest stay empty rectangles.
std::array<juce::Rectangle<float>, GainReductionMeter::maxBars> GainReductionMeter::getTracks() const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float top = 0.17f * H, bottom = 0.81f * H;
    const auto n = (float) readings.size();

    // The scale's numbers take the left, the bars the rest, the group centred.
    const float numbers = 1.9f * getScaleFontHeight();
    // For W = 100, H = 200, a scale font of 8 and two bars: numbers = 15.2, bar width ≈ 17.8, gap
    // ≈ 8.0, group ≈ 58.8, so the bars start at x ≈ 35.8 and ≈ 61.6.
    const float barWidth = std::max (2.0f, std::min (0.42f * (W - numbers) / n, 0.09f * H));
    const float gap = 0.45f * barWidth;
    const float group = numbers + n * barWidth + (n - 1.0f) * gap;
    const float x0 = 0.5f * (W - group) + numbers;

    std::array<juce::Rectangle<float>, maxBars> tracks;
    for (size_t i = 0; i < readings.size(); ++i)
        tracks[i] = { x0 + (float) i * (barWidth + gap), top, barWidth, std::max (0.0f, bottom - top) };
    return tracks;
}

// Rounded pixel rows and the text: advance compares this with what the last paint stored.
GainReductionMeter::Drawn GainReductionMeter::whatWouldBeDrawn() const
{
    Drawn d;
    const auto tracks = getTracks();

    for (size_t i = 0; i < readings.size(); ++i)
    {
        const auto& t = tracks[i];
        d.levelY[i] = roundi (reductionToY (bars[i].shown, t.getY(), t.getBottom()));
        d.peakY[i] = roundi (reductionToY (bars[i].peak, t.getY(), t.getBottom()));
    }

    d.text = getReadoutText();
    return d;
}

// The meter is opaque only over an opaque parent, because drawPictures then copies the parent's
// painting into the image. A new parent may paint differently, so the images are dropped.
void GainReductionMeter::parentHierarchyChanged()
{
    auto* parent = getParentComponent();
    setOpaque (parent != nullptr && parent->isOpaque());
    invalidatePictures();
}

void GainReductionMeter::invalidatePictures()
{
    unlit = {};
    lit = {};
    repaint();
}

void GainReductionMeter::drawStatic (juce::Graphics& g) const
{
    g.setColour (captionColour);
    g.setFont (PanelFonts::plain (captionHeight));
    g.drawText ("GR", getCaptionArea(), juce::Justification::centred, false);

    const float fontHeight = getScaleFontHeight();
    const auto font = PanelFonts::plain (fontHeight);
    const auto tracks = getTracks();

    for (size_t i = 0; i < readings.size(); ++i)
    {
        const auto& t = tracks[i];
        const float w = t.getWidth();
        const auto caseArea = t.expanded (0.14f * w);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff161c23), 0.0f, caseArea.getY(),
                                                 juce::Colour (0xff080a0c), 0.0f, caseArea.getBottom(), false));
        g.fillRoundedRectangle (caseArea, 0.3f * w);
        g.setColour (juce::Colour (0xff384452));
        g.drawRoundedRectangle (caseArea, 0.3f * w, 1.0f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff05070a), 0.0f, t.getY(), juce::Colour (0xff10141a), 0.0f, t.getBottom(), false));
        g.fillRoundedRectangle (t, 0.2f * w);

        for (const auto& mark : scaleMarks)
        {
            g.setColour (juce::Colour (mark.major ? 0x1cffffff : 0x0effffff));
            g.fillRect (t.getX() + 1.0f, (float) roundi (reductionToY ((float) mark.db, t.getY(), t.getBottom())),
                        std::max (0.0f, w - 2.0f), 1.0f);
        }
    }

    // Numbers left of the first bar, each only where it does not touch one placed before it.
    const auto& first = tracks.front();
    // Numbers end left of the first bar's case, which extends 0.14 of the bar width, with a
    // further gap of 0.3 font heights.
    const float right = first.getX() - 0.14f * first.getWidth() - 0.3f * fontHeight;
    const float numbersWidth = 1.9f * fontHeight;
    std::vector<float> drawnY;
    g.setFont (font);

    for (const auto& mark : scaleMarks)
    {
        const float y = reductionToY ((float) mark.db, first.getY(), first.getBottom());
        // If −3 would fall within 1.6 font heights of −6, it is skipped, because −6 comes earlier
        // in scaleMarks.
        if (std::any_of (drawnY.begin(), drawnY.end(), [&] (float o) { return std::abs (o - y) < 1.6f * fontHeight; }))
            continue;

        drawnY.push_back (y);
        g.setColour (juce::Colour (mark.major ? 0xff97a7ba : 0xff768494));
        g.drawText (mark.db == 0 ? juce::String ("0") : "-" + juce::String (mark.db),
                    juce::Rectangle<float> (right - numbersWidth, y - 0.6f * fontHeight, numbersWidth, 1.2f * fontHeight),
                    juce::Justification::centredRight, false);
    }
}

void GainReductionMeter::drawPictures (float pixelScale)
{
    // The images are in physical pixels and have at least one pixel per side, even for an empty
    // component.
    const int w = std::max (1, getWidth()), h = std::max (1, getHeight());
    const int pw = std::max (1, roundi ((float) w * pixelScale)), ph = std::max (1, roundi ((float) h * pixelScale));
    const auto format = isOpaque() ? juce::Image::RGB : juce::Image::ARGB;
    // Dimming fades only the meter's own drawing; the parent background copied in stays at full
    // strength.
    const float opacity = dimmed ? dimmedOpacity : 1.0f;

    pictureScale = pixelScale;
    pictureDimmed = dimmed;
    unlit = juce::Image (format, pw, ph, true);

    {
        juce::Graphics c (unlit);
        c.addTransform (juce::AffineTransform::scale ((float) pw / (float) w, (float) ph / (float) h));

        // What the panel paints here, so that the meter can be opaque.
        if (auto* parent = getParentComponent(); parent != nullptr && isOpaque())
        {
            const juce::Graphics::ScopedSaveState state (c);
            // Shifting the origin lines up the parent's area under the meter with the image's
            // top-left corner.
            c.setOrigin (-getPosition());
            parent->paint (c);
        }

        c.beginTransparencyLayer (opacity);
        drawStatic (c);
        c.endTransparencyLayer();
    }

    // lit is unlit plus full-height bars. paint clips it per bar, so the bars' gradients are drawn
    // only here.
    lit = unlit.createCopy();
    juce::Graphics c (lit);
    c.addTransform (juce::AffineTransform::scale ((float) pw / (float) w, (float) ph / (float) h));
    const auto tracks = getTracks();

    for (size_t i = 0; i < readings.size(); ++i)
    {
        // Spans the whole track, so that the colour at a depth does not depend on the level.
        const auto& t = tracks[i];
        c.setGradientFill (juce::ColourGradient (fillTop.withMultipliedAlpha (opacity), 0.0f, t.getY(),
                                                 fillBottom.withMultipliedAlpha (opacity), 0.0f, t.getBottom(), false));
        c.fillRoundedRectangle (t, 0.2f * t.getWidth());
    }
}

void GainReductionMeter::paint (juce::Graphics& g)
{
    const int w = std::max (1, getWidth()), h = std::max (1, getHeight());
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // A move to a screen with another scale, or a dimming change, forces new images.
    if (! unlit.isValid() || ! exactlyEqual (pixelScale, pictureScale) || pictureDimmed != dimmed)
        drawPictures (pixelScale);

    // A paint copies the picture without levels and, over each bar's reach, the one lit to the
    // bottom: no gradients or paths are drawn while the meter moves.
    const auto fromPicture = juce::AffineTransform::scale ((float) w / (float) unlit.getWidth(), (float) h / (float) unlit.getHeight());
    const float opacity = dimmed ? dimmedOpacity : 1.0f;
    g.setOpacity (1.0f);
    g.drawImageTransformed (unlit, fromPicture);

    drawn = whatWouldBeDrawn();
    const auto tracks = getTracks();

    for (size_t i = 0; i < readings.size(); ++i)
    {
        const auto& t = tracks[i];
        const int top = (int) std::floor (t.getY());
        // Once a reduction reaches shownFloor, at least 2 pixel rows show, even when its row
        // rounds to the top.
        const int levelY = std::max (drawn.levelY[i], top + 2);

        if (bars[i].shown >= shownFloor)
        {
            const juce::Graphics::ScopedSaveState state (g);
            // The clip widens the track by one pixel past its rounded-up width to cover the
            // fractional edge, and runs from the track top to the level.
            g.reduceClipRegion (juce::Rectangle<int> ((int) std::floor (t.getX()), top, (int) std::ceil (t.getWidth()) + 1, levelY - top));
            g.drawImageTransformed (lit, fromPicture);
        }

        if (bars[i].peak >= shownFloor)
        {
            // A 2-pixel line centred on the peak row, kept inside the track.
            const float peakY = std::clamp ((float) drawn.peakY[i] - 1.0f, t.getY(), t.getBottom() - 2.0f);
            g.setColour (peakColour.withMultipliedAlpha (opacity));
            g.fillRect (t.getX(), peakY, t.getWidth(), 2.0f);
        }
    }

    g.setColour (readoutColour.withMultipliedAlpha (opacity));
    g.setFont (readoutFont);
    g.drawText (drawn.text, getReadoutArea(), juce::Justification::centred, false);
}

// Screen readers get the value through getReductionText, without the readout's minus sign.
std::unique_ptr<juce::AccessibilityHandler> GainReductionMeter::createAccessibilityHandler()
{
    return createMeterAccessibilityHandler (*this, [this] { return getReductionText(); });
}
