// X11's headers define None and Bool, which clash with the framework's: this file includes no JUCE
// header besides its own.
#include "XWindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

juce::Image readWindowPixels (unsigned long window, juce::Rectangle<int> area)
{
    juce::Image result;
    // A connection of its own, closed before returning.
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return result;

    // The area is in the window's coordinates. When XGetImage returns null, for example for an
    // area outside the window, the result stays an empty Image, as it does without a display.
    if (auto* image = XGetImage (display, (Window) window, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                                 (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
    {
        result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                // Red, green and blue are taken from bits 16 to 23, 8 to 15 and 0 to 7 of each
                // pixel, and any higher bits are dropped.
                result.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                       (juce::uint8) (pixel & 0xff)));
            }

        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return result;
}
