#pragma once

#include <juce_graphics/juce_graphics.h>

// What the X server shows in an area of a window, read back from the server (RGB): what the
// window really painted, as against what a fresh paint would give.
juce::Image readWindowPixels (unsigned long window, juce::Rectangle<int> area);
