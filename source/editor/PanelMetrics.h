#pragma once

#include <algorithm>

// Font heights, stroke widths and tick lengths of one panel, proportional to the smaller of its
// width and height. The initial values serve until the first layout, and anything drawn outside a
// panel.
struct PanelMetrics
{
    float knobLabelFontHeight   = 13.0f;
    float groupTitleFontHeight  = 12.0f;
    float arcThickness          = 3.4f;
    float arcGlowThickness      = 10.0f;
    float arcInnerGlowThickness = 6.0f;
    float majorTickThickness    = 1.2f;
    float minorTickThickness    = 1.0f;
    float majorTickLength       = 6.0f;
    float minorTickLength       = 3.5f;

    static PanelMetrics forSize (float width, float height) noexcept
    {
        const float m = std::min (width, height);
        PanelMetrics p;
        p.knobLabelFontHeight   = 0.021f * m;
        p.groupTitleFontHeight  = 0.0175f * m;
        p.arcThickness          = 0.0045f * m;
        p.arcGlowThickness      = 0.0135f * m;
        p.arcInnerGlowThickness = 0.008f * m;
        p.majorTickThickness    = 0.0016f * m;
        p.minorTickThickness    = 0.0013f * m;
        p.majorTickLength       = 0.0075f * m;
        p.minorTickLength       = 0.0045f * m;
        return p;
    }
};
