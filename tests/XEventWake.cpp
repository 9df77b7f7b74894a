/*
 * Sets a property on a JUCE window through a second X connection, so the server sends that window
 * an event that wakes JUCE's event reading.
 */
#include "XEventWake.h"

#if defined(__linux__)
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>

void wakeXEventHandling (unsigned long window)
{
    // Opened once and kept for the whole run, apart from JUCE's own connection.
    static Display* const display = XOpenDisplay (nullptr);

    if (display == nullptr || window == 0)
        return;

    static const Atom atom = XInternAtom (display, "QUENFIELD_TEST_WAKE", False);
    const long value = 0;
    XChangeProperty (display, (Window) window, atom, XA_INTEGER, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&value), 1);
    XFlush (display);
}
#else
void wakeXEventHandling (unsigned long) {}
#endif
