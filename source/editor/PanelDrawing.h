#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "look/PanelRounding.h"

#include <algorithm>

// Drawing helpers shared by the panel and its meters.
namespace PanelDrawing
{
using PanelRounding::roundi;

inline juce::Rectangle<float> shrunk (juce::Rectangle<float> r, float dx, float dy)
{
    return r.reduced (std::min (dx, 0.5f * r.getWidth()), std::min (dy, 0.5f * r.getHeight()));
}

// Draws what `draw` paints into `cache` once per size and pixel density, then only copies it:
// for layers that stay the same while the meters repaint over them many times a second.
template <typename Draw>
const juce::Image& prepareCache (juce::Image& cache, const juce::Component& component, float scale, Draw&& draw)
{
    const int w = std::max (1, component.getWidth()), h = std::max (1, component.getHeight());
    const int width = std::max (1, roundi ((float) w * scale));
    const int height = std::max (1, roundi ((float) h * scale));

    if (cache.getWidth() != width || cache.getHeight() != height)
    {
        cache = juce::Image (juce::Image::ARGB, width, height, true);
        juce::Graphics c (cache);
        c.addTransform (juce::AffineTransform::scale ((float) width / (float) w, (float) height / (float) h));
        draw (c);
    }

    return cache;
}

template <typename Draw>
void drawCached (juce::Graphics& g, juce::Image& cache, const juce::Component& component, Draw&& draw)
{
    prepareCache (cache, component, g.getInternalContext().getPhysicalPixelScaleFactor(), std::forward<Draw> (draw));

    const int w = std::max (1, component.getWidth()), h = std::max (1, component.getHeight());
    g.setOpacity (1.0f);
    g.drawImageTransformed (cache, juce::AffineTransform::scale ((float) w / (float) cache.getWidth(), (float) h / (float) cache.getHeight()));
}
} // namespace PanelDrawing
