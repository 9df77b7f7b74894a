#pragma once

// JUCE reads X events only when its display connection becomes readable. An event that one of its
// own round trips (a pointer query, a focus query) has already pulled into Xlib's queue waits there
// until the next event arrives, which on a quiet virtual display can take seconds. Changing a
// property of one of its windows from another connection sends such an event.
void wakeXEventHandling (unsigned long window);
