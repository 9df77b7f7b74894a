// On a bare X server (Xvfb, no window manager) some requests fail harmlessly; Xlib's default
// handler would end the process. JUCE installs its own only inside a JUCEApplication.
#include "XErrorHandler.h"

#if defined(__linux__)
 #include <X11/Xlib.h>
 #include <cstdio>

namespace
{
int reportAndContinue (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error ignored: code %d, request %d\n", (int) event->error_code, (int) event->request_code);
    return 0;
}
} // namespace

void installTolerantXErrorHandler()
{
    XSetErrorHandler (reportAndContinue);
}
#else
void installTolerantXErrorHandler() {}
#endif
