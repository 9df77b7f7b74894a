/*
 * Draws a two-bar stereo level meter on a piecewise decibel scale from -60 dB up to the top given
 * at construction. It keeps its look as a cached picture at the screen's physical pixel scale, so
 * that a refresh touches only what moved. refresh() reads both level functions and compares each
 * bar's old and new shape. It then patches the picture: pixels are copied from lazily built layers
 * (layer 0 unlit; layers 1 to 4 with both bars lit to the top in one colour each), and only the
 * shared glow columns and the rows around each bar's top are redrawn. paint() rebuilds the picture
 * and drops the layers whenever the pixel scale or the parent's size differs from when it was
 * drawn.
 */
#include "MeterComponent.h"

#include "MeterAccessibility.h"
#include "PanelDrawing.h"
#include "look/PanelFonts.h"
#include "look/PanelRounding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Linear levels at or below this (-120 dB) count as no signal: they show as -60 dB and get no
// minimum bar height.
constexpr float silence = 0.000001f;

using PanelRounding::roundi;
using PanelDrawing::drawCached;
using PanelDrawing::prepareCache;
using PanelDrawing::shrunk;

// A tick on the scale; a major one is drawn brighter and its number always gets a place.
struct ScaleMark
{
    int db;
    bool major;
};

// Green, yellow, orange, red: the bars' colours, from quiet to loud.
const juce::Colour levelColours[] { juce::Colour (0xff00ff6e), juce::Colour (0xffffe828), juce::Colour (0xffff7612),
                                    juce::Colour (0xffff2626) };

// Maps a level colour back to its index, so that refresh can pick the lit layer of that colour
// (layer 1 + index); a colour not in the table asserts in debug builds and falls back to green.
size_t colourIndex (juce::Colour colour)
{
    for (size_t i = 0; i < std::size (levelColours); ++i)
        if (levelColours[i] == colour)
            return i;

    jassertfalse;
    return 0;
}

// An image (with alpha) laid over another without it, pixel for pixel as the framework's renderer
// lays an image over a window's: over a few rows this skips the renderer's clipping, which costs
// in proportion to the whole image.
void blendPixels (juce::Image& to, const juce::Image& from, juce::Rectangle<int> area)
{
    // Clipped to both images, so a rectangle that runs past either edge is cut rather than read or
    // written out of bounds.
    area = area.getIntersection (to.getBounds()).getIntersection (from.getBounds());

    // Only an opaque RGB target under an ARGB source is handled; any other pairing returns without
    // touching the target.
    if (area.isEmpty() || to.getFormat() != juce::Image::RGB || from.getFormat() != juce::Image::ARGB)
        return;

    const juce::Image::BitmapData target (to, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData source (from, area.getX(), area.getY(), area.getWidth(), area.getHeight());

    // Each target pixel is blended with its source pixel's alpha, row by row over the area only.
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            reinterpret_cast<juce::PixelRGB*> (target.getPixelPointer (x, y))
                ->blend (*reinterpret_cast<const juce::PixelARGB*> (source.getPixelPointer (x, y)));
}

// Pixels copied as they are, from one image to another of the same size and format.
void copyPixels (juce::Image& to, const juce::Image& from, juce::Rectangle<int> area)
{
    // Clipped to both images, as in blendPixels.
    area = area.getIntersection (to.getBounds()).getIntersection (from.getBounds());

    if (area.isEmpty())
        return;

    const juce::Image::BitmapData target (to, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData source (from, area.getX(), area.getY(), area.getWidth(), area.getHeight());

    // One memcpy per row, the width times the target's pixel stride, which relies on both images
    // sharing a format.
    for (int y = 0; y < area.getHeight(); ++y)
        std::memcpy (target.getLinePointer (y), source.getLinePointer (y), (size_t) (area.getWidth() * target.pixelStride));
}

// Ticks from -48 to +12 dB; marks above the constructor's top of scale are clamped to it by
// levelToY.
constexpr ScaleMark scaleMarks[] = {
    { -48, false }, { -36, false }, { -24, true }, { -18, false }, { -12, true }, { -6, false },
    { -3, false }, { 0, true }, { 3, false }, { 6, true }, { 12, true },
};
} // namespace

MeterComponent::MeterComponent (std::function<float()> left, std::function<float()> right,
                                              juce::String meterTitle, float topOfScale)
    : leftLevel (std::move (left)), rightLevel (std::move (right)), title (std::move (meterTitle)), maxDb (topOfScale)
{
    setTitle (title + " level");
    // Starts from the current readings, so that the first refresh compares against real levels
    // rather than silence.
    shownLevels = { leftLevel(), rightLevel() };
}

// Works out where a bar's top lies and in which colour it is drawn, from a linear level and the
// track it fills.
MeterComponent::LevelShape MeterComponent::getLevelShape (juce::Rectangle<float> track,
                                                                                     float linearLevel) const
{
    const float top = track.getY(), bottom = track.getBottom();
    const float db = toDisplayDecibels (linearLevel);

    // Clamped into the track. A level at -60 dB or below maps to the bottom and so to an empty
    // bar.
    float levelY = juce::jlimit (top, bottom, levelToY (db, top, bottom));
    if (linearLevel > silence && bottom - levelY < 2.0f)
        levelY = bottom - 2.0f; // any signal shows

    // A shape with no height is invisible, so silence draws no fill, glow or cap.
    return { bottom - levelY > 0.0f, levelY, levelColour (db) };
}

// Returns the component pixels that must be redrawn when a bar goes from one shape to another.
juce::Rectangle<int> MeterComponent::getChangedArea (juce::Rectangle<float> track, const LevelShape& before,
                                                               const LevelShape& after) const
{
    const float tw = track.getWidth(), bottom = track.getBottom();
    // An invisible shape counts as standing at the bottom. The band spans both tops, whichever is
    // higher.
    const float bandTop = std::min (before.visible ? before.top : bottom, after.visible ? after.top : bottom);
    const float bandBottom = std::max (before.visible ? before.top : bottom, after.visible ? after.top : bottom);

    // The glows reach out to the sides; the cap reaches above the top and the rounded corners
    // below it. A bar shorter than its corners changes shape down to the bottom, and a new colour
    // changes all of it. Below the corners nothing depends on where the top is: the fill's and the
    // highlight's gradients span the track, whatever the level.
    const float cap = std::max (2.0f, 0.01f * track.getHeight());
    const float corner = 0.24f * tw;
    // Example with a track 20 wide and under 200 high: the corner is 4.8 and the cap 2, so a bar
    // whose band ends within 11.6 of the bottom is redrawn to the bottom.
    const bool wholeBar = before.visible != after.visible || before.colour != after.colour
                          || bottom - bandBottom < 2.0f * corner + cap;

    // The glows reach 0.34 of the track width beyond each side, so the area is 1.68 widths wide
    // and starts 0.34 widths left of the track.
    const juce::Rectangle<float> area (track.getX() - 0.34f * tw, bandTop - cap,
                                       1.68f * tw, (wholeBar ? bottom : bandBottom + corner + cap) - (bandTop - cap));

    // Grown by a pixel to cover anti-aliased edges, then kept inside the component.
    return area.getSmallestIntegerContainer().expanded (1).getIntersection (getLocalBounds());
}

// Moves the bars to the current readings. While the picture is current it patches only the changed
// pixels in place; otherwise it leaves the rebuild to paint.
void MeterComponent::refresh()
{
    const std::array<float, 2> levels { leftLevel(), rightLevel() };
    const auto bars = getBarBounds();
    std::array<LevelShape, 2> before, after;
    std::array<juce::Rectangle<int>, 2> changed;

    for (size_t i = 0; i < 2; ++i)
    {
        const auto track = getTrack (bars[i]);
        before[i] = getLevelShape (track, shownLevels[i]);
        after[i] = getLevelShape (track, levels[i]);

        // Bars whose shape is unchanged keep an empty rectangle and are skipped below.
        if (! (before[i] == after[i]))
            changed[i] = getChangedArea (track, before[i], after[i]);
    }

    // Updated before any drawing: redrawAroundTop reads getShownShapes, which must already give
    // the new levels.
    shownLevels = levels;

    // The columns where the two bars' glows meet: either bar may colour them, so they are never
    // copied from a layer but always drawn.
    const auto glowEdge = [&] (size_t i, bool right)
    {
        const auto track = getTrack (bars[i]);
        return right ? track.getRight() + 0.34f * track.getWidth() : track.getX() - 0.34f * track.getWidth();
    };
    // The floor and ceil of the smaller and larger edge, so the range covers the two glow edges
    // whether they overlap or leave a gap. Example at width 100: bar 0's glow ends at 49.96 and
    // bar 1's starts at 50.04, giving columns 49 to 51.
    const juce::Range<int> shared ((int) std::floor (std::min (glowEdge (0, true), glowEdge (1, false))),
                                   (int) std::ceil (std::max (glowEdge (0, true), glowEdge (1, false))));

    for (size_t i = 0; i < 2; ++i)
    {
        // Without a current picture paint rebuilds it whole, so there is nothing to patch; the
        // repaint below still covers the change.
        if (changed[i].isEmpty())
            continue;

        if (pictureIsCurrent (pictureScale))
        {
            const auto track = getTrack (bars[i]);
            const auto& shape = after[i];
            const auto area = changed[i];
            const float bottom = track.getBottom();
            const float cap = std::max (2.0f, 0.01f * track.getHeight());
            const float corner = 0.24f * track.getWidth();
            // The bar's own columns: above its top as the meter is without levels, below it lit
            // (all of them unlit when the bar shows no level).
            const auto own = i == 0 ? area.withRight (std::min (area.getRight(), shared.getStart()))
                                    : area.withLeft (std::max (area.getX(), shared.getEnd()));
            // Rows above the split come from the unlit layer and rows below it from the lit one. A
            // hidden bar puts the split at the bottom, so all of it is unlit.
            const int split = shape.visible ? roundi (shape.top) : own.getBottom();
            // Kept within the bar's own rows even when the top lies above or below them.
            const auto above = own.withBottom (std::max (own.getY(), std::min (own.getBottom(), split)));
            // The unlit layer has no caps or corners at any level, which is why the rows around
            // the top are redrawn afterwards.
            copyPixels (picture, getLayer (0), toPicturePixels (above));

            // The lit layers hold both bars filled to the track's top in one colour. Below the
            // corners a bar looks the same at any level, so those rows can be copied.
            if (shape.visible)
                copyPixels (picture, getLayer (1 + colourIndex (shape.colour)), toPicturePixels (own.withTop (above.getBottom())));

            // Only the part of the changed area inside the shared columns, where either bar's glow
            // may fall.
            const auto sharedPart = area.getIntersection ({ shared.getStart(), area.getY(), shared.getLength(), area.getHeight() });
            if (! sharedPart.isEmpty())
                redrawAroundTop (sharedPart);

            if (shape.visible)
            {
                // Around the top: the cap and the rounded corners, or all of a bar too short for them.
                const bool isShort = bottom - shape.top < 2.0f * corner + cap;
                // From the cap's top down to the end of the corners, or to the bottom for a short
                // bar, across the whole changed width.
                const auto topRows = juce::Rectangle<float> ((float) area.getX(), shape.top - cap,
                                                             (float) area.getWidth(),
                                                             (isShort ? bottom : shape.top + corner + cap) - (shape.top - cap));
                // Grown by a row each way for anti-aliasing, but never past the area being
                // refreshed.
                const auto drawn = topRows.getSmallestIntegerContainer().expanded (0, 1).getIntersection (area);

                if (! drawn.isEmpty())
                    redrawAroundTop (drawn);
            }
        }
    }

    // One rectangle on screen per meter: each costs the window a copy to the display server and
    // a round trip, far more than the few unchanged pixels a larger one takes along.
    repaint (changed[0].getUnion (changed[1]));
}

// Reads the level functions afresh rather than the shown levels, so a screen reader hears the
// current reading even between refreshes.
juce::String MeterComponent::getLevelText() const
{
    const auto describe = [this] (float level)
    {
        const auto db = toDisplayDecibels (level);
        // Anything clamped to the scale's floor is named as below it; otherwise one decimal, e.g.
        // "-6.0 dB".
        return db <= -60.0f ? juce::String ("below -60 dB") : juce::String (db, 1) + " dB";
    };

    return "left " + describe (leftLevel()) + ", right " + describe (rightLevel());
}

std::unique_ptr<juce::AccessibilityHandler> MeterComponent::createAccessibilityHandler()
{
    return createMeterAccessibilityHandler (*this, [this] { return getLevelText(); });
}

float MeterComponent::toDisplayDecibels (float linearLevel) const
{
    // Written as a negated comparison, so that a NaN level also falls to -60 dB.
    if (! (linearLevel > silence))
        return -60.0f;

    // Example: 0.5 gives 20 * log10 (0.5) = -6.02 dB. The result is clamped to -60 dB below and to
    // the top of the scale above.
    const float db = std::max (-100.0f, 20.0f * std::log10 (linearLevel));
    return std::min (std::max (db, -60.0f), maxDb);
}

// Maps dB onto the track through four linear pieces, which gives the loud end more room: -60 to
// -24 dB take the lowest 42 %, -24 to -12 dB up to 62 %, -12 to 0 dB up to 84 %, and 0 dB to the
// top the rest.
float MeterComponent::levelToY (float db, float top, float bottom) const
{
    const float d = std::max (-60.0f, std::min (db, maxDb));
    float p;

    // Example: -18 dB gives p = 0.42 + 6 * 0.2 / 12 = 0.52, a little over half way up.
    if (d <= -24.0f)
        p = (d + 60.0f) * 0.42f / 36.0f;
    else if (d <= -12.0f)
        p = 0.42f + (d + 24.0f) * (0.62f - 0.42f) / 12.0f;
    else if (d <= 0.0f)
        p = 0.62f + (d + 12.0f) * (0.84f - 0.62f) / 12.0f;
    else
        p = 0.84f + d * (1.0f - 0.84f) / maxDb;

    // p runs from 0 at the bottom to 1 at the top; y grows downward, hence the interpolation from
    // bottom toward top.
    return bottom + p * (top - bottom);
}

// The thresholds are exclusive: exactly -3 dB is yellow and exactly 3 dB orange.
juce::Colour MeterComponent::levelColour (float db)
{
    if (db > 3.0f)   return levelColours[3];
    if (db > -3.0f)  return levelColours[2];
    if (db > -9.0f)  return levelColours[1];
    return levelColours[0];
}

void MeterComponent::resized()
{
    // The caches are sized to the component, so they all go; paint clears the layers when it
    // rebuilds the picture.
    underLevels = {};
    overLevels = {};
    picture = {};
}

void MeterComponent::parentHierarchyChanged()
{
    auto* parent = getParentComponent();
    // The meter is opaque only over an opaque parent, because then it can paint that parent's
    // background into its own images.
    setOpaque (parent != nullptr && parent->isOpaque());
    picture = {};
}

bool MeterComponent::pictureIsCurrent (float scale) const
{
    const auto* parent = getParentComponent();
    // The parent's size is part of the test because the parent's paint, copied into the picture,
    // may depend on it.
    return picture.isValid() && exactlyEqual (scale, pictureScale)
           && parentBoundsWhenDrawn == (parent != nullptr ? parent->getLocalBounds() : juce::Rectangle<int>());
}

std::array<MeterComponent::LevelShape, 2> MeterComponent::getShownShapes() const
{
    const auto bars = getBarBounds();
    return { getLevelShape (getTrack (bars[0]), shownLevels[0]), getLevelShape (getTrack (bars[1]), shownLevels[1]) };
}

juce::Rectangle<int> MeterComponent::toPicturePixels (juce::Rectangle<int> area) const
{
    // Logical to physical scale, guarded against a zero-sized component. Example at scale 2: (10,
    // 5, 3, 4) becomes (20, 10, 6, 8).
    const auto scaleX = (float) picture.getWidth() / (float) std::max (1, getWidth());
    const auto scaleY = (float) picture.getHeight() / (float) std::max (1, getHeight());
    return area.toFloat().transformedBy (juce::AffineTransform::scale (scaleX, scaleY))
               .getSmallestIntegerContainer().getIntersection (picture.getBounds());
}

const juce::Image& MeterComponent::getLayer (size_t index)
{
    // Built on first use at the picture's size and format; paint clears all layers when it makes a
    // new picture.
    auto& layer = layers[index];

    if (! layer.isValid())
    {
        layer = juce::Image (picture.getFormat(), picture.getWidth(), picture.getHeight(), true);
        std::array<LevelShape, 2> levels {};

        // Index 0 keeps default shapes, the meter without levels. Higher indices fill both bars to
        // the track's top in colour index - 1.
        if (index > 0)
        {
            const auto bars = getBarBounds();
            for (size_t i = 0; i < 2; ++i)
                levels[i] = { true, getTrack (bars[i]).getY(), levelColours[index - 1] };
        }

        // Without caps, since a cap belongs at the current top and is redrawn there by refresh.
        drawMeter (layer, getLocalBounds(), levels, false);
    }

    return layer;
}

void MeterComponent::redrawAroundTop (juce::Rectangle<int> area)
{
    // Of an opaque meter only: the picture then has no alpha, and the parent's background, drawn
    // in the layers, is all that lies behind.
    if (! isOpaque())
    {
        // A transparent picture is cleared and redrawn in full over the area, overlays included.
        drawMeter (picture, area, getShownShapes(), true);
        return;
    }

    const auto pixels = toPicturePixels (area);

    // The meter without levels or overlays, kept so that an area can be reset in one copy before
    // the levels go on top.
    if (! baseLayer.isValid())
    {
        baseLayer = juce::Image (picture.getFormat(), picture.getWidth(), picture.getHeight(), true);
        drawMeter (baseLayer, getLocalBounds(), {}, false, false);
    }

    // Resets the area to background and under-levels artwork before the levels are drawn afresh.
    copyPixels (picture, baseLayer, pixels);

    {
        // Clipped to the very pixels copied, whatever the pixel density.
        juce::Graphics c (picture);
        // Clipped in physical pixels first, then scaled, so the drawing cannot spill past what was
        // just copied.
        c.reduceClipRegion (pixels);
        c.addTransform (juce::AffineTransform::scale ((float) picture.getWidth() / (float) getWidth(),
                                                      (float) picture.getHeight() / (float) getHeight()));

        const auto bars = getBarBounds();
        const auto shapes = getShownShapes();
        drawLevel (c, getTrack (bars[0]), shapes[0], true);
        drawLevel (c, getTrack (bars[1]), shapes[1], true);
    }

    // The overlays (sheen and numbers) go back on last, blended from their cache over just these
    // pixels.
    blendPixels (picture, prepareCache (overLevels, *this, pictureScale, [this] (juce::Graphics& g) { drawOverLevels (g); }), pixels);
}

void MeterComponent::drawMeter (juce::Image& target, juce::Rectangle<int> area,
                                              const std::array<LevelShape, 2>& levels, bool withCaps, bool withOverLayer)
{
    // Draws the meter with the given shapes into any image sized to this component at some scale,
    // limited to the whole pixels covering area.
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto scaleX = (float) target.getWidth() / w, scaleY = (float) target.getHeight() / h;

    // Whole pixels of the target. In an opaque meter the parent's background, drawn first,
    // replaces what was there; otherwise they are cleared.
    const auto pixels = area.toFloat().transformedBy (juce::AffineTransform::scale (scaleX, scaleY))
                            .getSmallestIntegerContainer().getIntersection (target.getBounds());
    auto* parent = getParentComponent();
    // Parent presence is tested here again because paint below needs a parent to call.
    const bool behindIsOpaque = parent != nullptr && isOpaque();

    if (! behindIsOpaque)
        target.clear (pixels);

    juce::Graphics c (target);
    c.reduceClipRegion (pixels);
    c.addTransform (juce::AffineTransform::scale (scaleX, scaleY));

    // What the parent paints here (the panel's background), so that the meter can be opaque.
    if (behindIsOpaque)
    {
        const juce::Graphics::ScopedSaveState state (c);
        // Shifted by the meter's position, so the parent paints what lies under the meter in its
        // own coordinates.
        c.setOrigin (-getPosition());
        parent->paint (c);
    }

    // Order matters: background, then track and ticks, then the levels, then the overlays on top.
    drawCached (c, underLevels, *this, [this] (juce::Graphics& g) { drawUnderLevels (g); });

    const auto bars = getBarBounds();
    drawLevel (c, getTrack (bars[0]), levels[0], withCaps);
    drawLevel (c, getTrack (bars[1]), levels[1], withCaps);

    // Left out for the base layer, whose overlays redrawAroundTop blends on separately.
    if (withOverLayer)
        drawCached (c, overLevels, *this, [this] (juce::Graphics& g) { drawOverLevels (g); });
}

std::array<juce::Rectangle<float>, 2> MeterComponent::getBarBounds() const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // Each bar is 29 % of the width with a 12 % gap, centred. Example at width 100: bars from 15
    // to 44 and from 56 to 85.
    const float barWidth = 0.29f * W;
    const float x0 = 0.5f * W - 0.5f * (2.0f * barWidth + 0.12f * W);

    return { juce::Rectangle<float> (x0, 0.085f * H, barWidth, 0.84f * H),
             juce::Rectangle<float> (x0 + barWidth + 0.12f * W, 0.085f * H, barWidth, 0.84f * H) };
}

juce::Rectangle<float> MeterComponent::getTrack (juce::Rectangle<float> bar)
{
    // The track is inset by 8 % of the bar width on every side, with sizes clamped at zero for
    // tiny bars.
    const float e = 0.08f * bar.getWidth();
    return { bar.getX() + e, bar.getY() + e, std::max (0.0f, bar.getWidth() - 2.0f * e), std::max (0.0f, bar.getHeight() - 2.0f * e) };
}

void MeterComponent::paint (juce::Graphics& g)
{
    const int w = std::max (1, getWidth()), h = std::max (1, getHeight());
    // The physical scale keeps the picture sharp on high-density screens.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! pictureIsCurrent (scale))
    {
        // RGB when opaque: the parent's background fills every pixel, and blendPixels then
        // applies.
        picture = juce::Image (isOpaque() ? juce::Image::RGB : juce::Image::ARGB,
                               std::max (1, roundi ((float) w * scale)), std::max (1, roundi ((float) h * scale)), true);
        pictureScale = scale;
        parentBoundsWhenDrawn = getParentComponent() != nullptr ? getParentComponent()->getLocalBounds() : juce::Rectangle<int>();
        layers = {};
        baseLayer = {};
        drawMeter (picture, getLocalBounds(), getShownShapes(), true);
    }

    g.setOpacity (1.0f);
    // Scaled back down to logical size, so the picture's pixels land one to one on the screen.
    g.drawImageTransformed (picture, juce::AffineTransform::scale ((float) w / (float) picture.getWidth(),
                                                                   (float) h / (float) picture.getHeight()));
}

void MeterComponent::drawUnderLevels (juce::Graphics& g) const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // The same group width getBarBounds uses, so the title centres over both bars.
    const float groupWidth = 2.0f * 0.29f * W + 0.12f * W;
    const float x0 = 0.5f * W - 0.5f * groupWidth;

    g.setColour (juce::Colour (0xff97a7ba));
    g.setFont (PanelFonts::bold (0.05f * H));
    // The title sits in the strip above the bars, which start at 8.5 % of the height.
    g.drawText (title, juce::Rectangle<int> (roundi (x0), 0, roundi (groupWidth), roundi (0.085f * H)),
                juce::Justification::centredTop, true);

    for (const auto& bar : getBarBounds())
    {
        const float x = bar.getX(), y = bar.getY(), w = bar.getWidth(), h = bar.getHeight();
        const auto track = getTrack (bar);
        const float tx = track.getX(), tw = track.getWidth();
        const float top = track.getY(), bottom = track.getBottom();

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff161c23), x, y, juce::Colour (0xff080a0c), x, y + h, false));
        g.fillRoundedRectangle (bar, 0.24f * w);
        g.setColour (juce::Colour (0x0cffffff));
        g.fillRoundedRectangle (shrunk (bar, 0.04f * w, 0.04f * w), 0.2f * w);
        g.setColour (juce::Colour (0xff384452));
        g.drawRoundedRectangle (bar, 0.24f * w, 1.1f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff05070a), tx + 0.5f * tw, top,
                                                 juce::Colour (0xff10141a), tx + 0.5f * tw, bottom, false));
        g.fillRoundedRectangle (track, 0.18f * tw);

        // Ticks are inset a pixel on each side, so a track 2 pixels wide or narrower gets none.
        if (tw - 2.0f > 0.0f)
        {
            for (const auto& mark : scaleMarks)
            {
                g.setColour (juce::Colour (mark.major ? 0x1cffffff : 0x0effffff));
                // Rounded to a whole pixel row to stay crisp.
                g.fillRect (tx + 1.0f, (float) roundi (levelToY ((float) mark.db, top, bottom)), tw - 2.0f, 1.0f);
            }
        }
    }
}

void MeterComponent::drawLevel (juce::Graphics& g, juce::Rectangle<float> track, const LevelShape& shape,
                                              bool withCap) const
{
    const float tx = track.getX(), tw = track.getWidth(), th = track.getHeight();
    const float top = track.getY(), bottom = track.getBottom();

    if (! shape.visible)
        return;

    const float levelY = shape.top;
    const float fillHeight = bottom - levelY;
    const auto k = shape.colour;

    g.setColour (k.withAlpha ((juce::uint8) 20));
    // Two faint glows 1.68 and 1.36 times the track width, with the same top and bottom as the
    // fill.
    g.fillRoundedRectangle (tx - 0.34f * tw, levelY, std::max (0.0f, tw + 0.68f * tw), fillHeight, 0.24f * tw);
    g.setColour (k.withAlpha ((juce::uint8) 26));
    g.fillRoundedRectangle (tx - 0.18f * tw, levelY, std::max (0.0f, tw + 0.36f * tw), fillHeight, 0.19f * tw);

    // Spans the whole track, so that the colour at a height does not depend on the level.
    juce::ColourGradient fill (juce::Colour (0xff00ff54), tx + 0.5f * tw, bottom, juce::Colour (0xffff2626), tx + 0.5f * tw, top, false);
    // Stops from green at the bottom through yellow and orange to red at the top of the track.
    fill.addColour (0.48, juce::Colour (0xff46ff22));
    fill.addColour (0.77, juce::Colour (0xffffe824));
    fill.addColour (0.91, juce::Colour (0xffff700c));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (tx, levelY, tw, fillHeight, 0.16f * tw);

    // Its gradient spans the track, like the fill's, so that a move of the level changes the
    // highlight only around the bar's top (and the meter redraws only that).
    const juce::Rectangle<float> strip (tx + 0.24f * tw, levelY, std::max (0.0f, 0.52f * tw), fillHeight);
    // The highlight strip is the middle 52 % of the track width and fades from top to bottom.
    g.setGradientFill (juce::ColourGradient (k.brighter (0.28f).withAlpha ((juce::uint8) 82), strip.getCentreX(), top,
                                             k.brighter (0.1f).withAlpha ((juce::uint8) 20), strip.getCentreX(), bottom, false));
    g.fillRoundedRectangle (strip, 0.16f * strip.getWidth());

    if (! withCap)
        return;

    // The cap is 1 % of the track height but never under 2 pixels, the same size getChangedArea
    // and refresh reserve for it.
    const float z = std::max (2.0f, 0.01f * th);
    // Centred on the level but kept inside the track, so at the very top or bottom it lies fully
    // within it.
    const float capTop = std::max (top, std::min (bottom - z, levelY - 0.5f * z));
    g.setColour (k.brighter (0.3f).withAlpha ((juce::uint8) 242));
    g.fillRoundedRectangle (tx, capTop, tw, z, 0.5f * z);
}

void MeterComponent::drawOverLevels (juce::Graphics& g) const
{
    const float H = (float) getHeight();

    // Numbers over the bar, centred on their tick lines. Near the top the marks lie 3 dB apart;
    // on a short meter their numbers would run into each other, so a minor mark's number is left
    // out where it would touch another.
    const float fontHeight = std::max (8.0f, 0.036f * H);
    // Never below 8 so the numbers stay legible; the same height sets the spacing test below.
    const auto font = PanelFonts::plain (fontHeight);

    for (const auto& bar : getBarBounds())
    {
        const auto track = getTrack (bar);
        const float tx = track.getX(), tw = track.getWidth(), th = track.getHeight();
        const float top = track.getY(), bottom = track.getBottom();

        g.setGradientFill (juce::ColourGradient (juce::Colour (0x0cffffff), tx + 0.1f * tw, top + 0.03f * th,
                                                 juce::Colour (0x00ffffff), tx + 0.32f * tw, top + 0.03f * th, false));
        g.fillRoundedRectangle (tx + 0.1f * tw, top + 0.03f * th, 0.22f * tw, 0.92f * th, 0.25f * 0.22f * tw);

        g.setFont (font);
        // Y positions of the numbers drawn so far on this bar; there are never more than the
        // marks.
        std::array<float, std::size (scaleMarks)> drawnY;
        size_t numDrawn = 0;

        // Majors first, so that they always get their place and minors fit in around them.
        for (const bool major : { true, false })
        {
            for (const auto& mark : scaleMarks)
            {
                if (mark.major != major)
                    continue;

                const float markY = levelToY ((float) mark.db, top, bottom);
                // Crowded means within 0.9 of the font height of a number already drawn. Only
                // minor marks are skipped for it.
                const bool crowded = std::any_of (drawnY.begin(), drawnY.begin() + (std::ptrdiff_t) numDrawn,
                                                  [&] (float other) { return std::abs (other - markY) < 0.9f * fontHeight; });
                if (! major && crowded)
                    continue;

                // Recorded before drawing, so that later minors are tested against this one too.
                drawnY[numDrawn++] = markY;
                g.setColour (juce::Colour (major ? 0xff97a7ba : 0xff768494));
                g.drawText (juce::String (mark.db),
                            juce::Rectangle<int> (roundi (tx), roundi (markY - 0.012f * H), roundi (tw), roundi (0.028f * H)),
                            juce::Justification::centred, false);
            }
        }
    }
}
