#pragma once

#include <cstdint>
#include <vector>

// The virtual display's pixels as 0xAARRGGBB, row by row; empty when there is no display. Kept apart
// from JUCE: the X11 headers define macros (None, Bool) that clash with it.
struct ScreenPixels
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

ScreenPixels captureScreen();
