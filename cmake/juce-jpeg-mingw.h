// Force-included into JUCE's juce_graphics.cpp by MinGW builds. JUCE 7.0.5's JPEG loader expects
// `boolean` inside its jpeglib namespace on MinGW, but with a system libjpeg the type comes from
// <rpcndr.h> in the global namespace. Declare the same type (unsigned char, as libjpeg uses on
// Windows) where JUCE looks for it.
#pragma once

namespace juce { namespace jpeglibNamespace { typedef unsigned char boolean; } }
