#pragma once

#include <juce_graphics/juce_graphics.h>

#ifndef QUENFIELD_SCREENSHOT_DIR
 #error "QUENFIELD_SCREENSHOT_DIR must name the folder for the pictures"
#endif

// Leaves a picture for a person to look at in the test target's picture folder, replacing an older
// one of the same name.
inline bool writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (QUENFIELD_SCREENSHOT_DIR).getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
