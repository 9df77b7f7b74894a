/*
 * Paints rotary knobs and chooses their label fonts, sizing strokes, ticks and text from the
 * PanelMetrics of the QuenfieldGUI the component sits in, or from default metrics when it is in
 * none. drawRotarySlider paints from back to front: outer disc, shaded body with a highlight,
 * background arc, eleven ticks, a glowing value arc, pointer, centre cap and a faint rim.
 * getDialLookAndFeel hands out one function-local static instance, created on its first call.
 */
#include "DialLookAndFeel.h"

#include "look/PanelFonts.h"
#include "PanelMetrics.h"
#include "QuenfieldGUI.h"

namespace
{
// Looks for the nearest QuenfieldGUI ancestor; a slider not yet added to a panel still draws,
// using a default-constructed PanelMetrics.
const PanelMetrics& metricsFor (const juce::Component& component)
{
    static const PanelMetrics unplaced;

    if (auto* panel = component.findParentComponentOfClass<QuenfieldGUI>())
        return panel->getMetrics();

    return unplaced;
}

// Each inset is capped at half the side, so the result can shrink to zero size but never go
// negative: a width of 10 reduced by 8 gives 5 per side, so width 0.
juce::Rectangle<float> reducedBy (juce::Rectangle<float> r, float amount)
{
    return r.reduced (std::min (amount, 0.5f * r.getWidth()), std::min (amount, 0.5f * r.getHeight()));
}
} // namespace

DialLookAndFeel& getDialLookAndFeel()
{
    static DialLookAndFeel instance;
    return instance;
}

void DialLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto& metrics = metricsFor (slider);
    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle rounded = juce::PathStrokeType::rounded;

    // The knob lives in the centred square of the smaller side.
    const float w = (float) width, h = (float) height;
    const float s = std::min (w, h);
    // For a 100 x 60 area at the origin, s = 60 and the square spans x 20 to 80 and y 0 to 60.
    const juce::Rectangle<float> square ((float) x + 0.5f * w - 0.5f * s, (float) y + 0.5f * h - 0.5f * s, s, s);

    // Insets are fractions of s: the outer disc is 0.8 s across, the body 0.56 s, and the arc
    // circle 0.7 s, so r = 0.35 s.
    const auto outerDisc = reducedBy (square, 0.1f * s);
    const auto body = reducedBy (square, 0.22f * s);
    const auto arcSquare = reducedBy (outerDisc, 0.05f * s);
    const float r = 0.5f * arcSquare.getWidth();
    const juce::Point<float> c (arcSquare.getX() + r, arcSquare.getY() + r);
    // sliderPos runs from 0 to 1 and maps linearly onto the start-to-end sweep; 0.5 points halfway
    // between the two angles.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (juce::Colour (0xff080a0d));
    g.fillEllipse (outerDisc);
    g.setColour (juce::Colour (0xff313b47));
    g.drawEllipse (outerDisc, std::max (1.0f, 0.01f * s));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff283039), body.getX(), body.getY(),
                                             juce::Colour (0xff0e1218), body.getRight(), body.getBottom(), false));
    g.fillEllipse (body);

    const auto highlight = reducedBy (body, 0.16f * body.getWidth());
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x16ffffff), highlight.getCentreX(), highlight.getY(),
                                             juce::Colour (0x00000000), highlight.getCentreX(), highlight.getBottom(), false));
    g.fillEllipse (highlight);

    juce::Path backgroundArc;
    backgroundArc.addCentredArc (c.x, c.y, r, r, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (juce::Colour (0xff222930));
    g.strokePath (backgroundArc, juce::PathStrokeType (metrics.arcThickness, curved, rounded));

    // The ticks start at 0.41 s, just outside the outer disc's 0.4 s radius, so they stand on the
    // panel and not on the disc.
    const float innerRadius = 0.06f * s + r;
    for (int i = 0; i <= 10; ++i)
    {
        // Ticks 0, 5 and 10 mark the start, middle and end of the sweep.
        const bool major = (i == 0 || i == 5 || i == 10);
        // Rotary angles count clockwise from 12 o'clock, while cos/sin count from 3 o'clock with y
        // pointing down. Subtracting π/2 converts between them: an angle of 0 gives t = −π/2, so
        // (cos, sin) = (0, −1), which points straight up.
        const float t = (rotaryEndAngle - rotaryStartAngle) * ((float) i / 10.0f) + rotaryStartAngle - 1.5707964f;
        const float length = major ? metrics.majorTickLength : metrics.minorTickLength;
        const float cosT = std::cos (t), sinT = std::sin (t);

        g.setColour (juce::Colour (major ? 0xa8c8c8c8 : 0x88c8c8c8));
        g.drawLine (c.x + cosT * innerRadius, c.y + sinT * innerRadius,
                    c.x + cosT * (innerRadius + length), c.y + sinT * (innerRadius + length),
                    major ? metrics.majorTickThickness : metrics.minorTickThickness);
    }

    // An arc of zero length would still leave a dot of its round caps.
    if (sliderPos > 0.0f)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (c.x, c.y, r, r, 0.0f, rotaryStartAngle, angle, true);

        // Two wide translucent strokes are drawn under the gradient arc. The gradient arc is 0.5
        // thicker than the background arc, so it covers it fully.
        g.setColour (juce::Colour (0x144eff24));
        g.strokePath (valueArc, juce::PathStrokeType (metrics.arcGlowThickness, curved, rounded));
        g.setColour (juce::Colour (0x264eff24));
        g.strokePath (valueArc, juce::PathStrokeType (metrics.arcInnerGlowThickness, curved, rounded));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff07fa02), arcSquare.getX(), arcSquare.getY(),
                                                 juce::Colour (0xff11fa0c), arcSquare.getRight(), arcSquare.getBottom(), false));
        g.strokePath (valueArc, juce::PathStrokeType (metrics.arcThickness + 0.5f, curved, rounded));
    }

    const float pointerWidth = std::max (2.0f, 0.026f * s);
    juce::Path pointer;
    // The pointer is built pointing up from the origin, 0.27 s long; the transform rotates it by
    // the value angle and then moves it to the knob's centre.
    pointer.addRoundedRectangle (-0.5f * pointerWidth, -0.27f * s, pointerWidth, 0.27f * s,
                                 0.45f * pointerWidth, 0.45f * pointerWidth, true, true, true, true);
    g.setColour (juce::Colour (0xdcdfe5ee));
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (c.x, c.y));

    // The cap never gets smaller than 8 pixels, so it still hides the pointer's root on small
    // knobs.
    const float capDiameter = std::max (8.0f, 0.07f * s);
    g.setColour (juce::Colour (0xff06080a));
    g.fillEllipse (juce::Rectangle<float> (capDiameter, capDiameter).withCentre (c));

    // The rim sits 1.5 inside the body; for a body under 3 wide, its side clamps to 0.
    const float ringSide = std::max (0.0f, body.getWidth() - 3.0f);
    g.setColour (juce::Colour (0x1affffff));
    g.drawEllipse (body.getX() + 1.5f, body.getY() + 1.5f, ringSide, ringSide, 1.0f);
}

// Label text follows the panel's metrics, the same way the knob's strokes do.
juce::Font DialLookAndFeel::getLabelFont (juce::Label& label)
{
    return PanelFonts::plain (metricsFor (label).knobLabelFontHeight);
}
