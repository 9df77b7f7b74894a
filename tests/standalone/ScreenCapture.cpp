/*
 * Reads the whole root window of the default X display into a ScreenPixels, one opaque 0xAARRGGBB
 * value per pixel, row by row. It returns an empty result if the display cannot be opened, and
 * zero size if the image cannot be read.
 */
#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

ScreenPixels captureScreen()
{
    ScreenPixels result;
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return result;

    const Window root = DefaultRootWindow (display);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, root, &attributes);

    if (XImage* image = XGetImage (display, root, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                                   AllPlanes, ZPixmap))
    {
        result.width = attributes.width;
        result.height = attributes.height;
        result.argb.resize ((size_t) (result.width * result.height));

        for (int y = 0; y < result.height; ++y)
            for (int x = 0; x < result.width; ++x)
                result.argb[(size_t) (y * result.width + x)] = 0xff000000u | (std::uint32_t) (XGetPixel (image, x, y) & 0xffffffu);

        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return result;
}
