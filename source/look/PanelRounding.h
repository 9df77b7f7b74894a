#pragma once

#include <cmath>

// Pixel positions of the panel, the menu bar and the dialogs are rounded half away from zero,
// unlike juce::roundToInt, which rounds halves to even.
namespace PanelRounding
{
inline int roundi (float v)   { return (int) std::lround (v); }
inline int roundi (double v)  { return (int) std::lround (v); }
} // namespace PanelRounding
