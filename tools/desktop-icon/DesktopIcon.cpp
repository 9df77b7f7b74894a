// Writes the standalone program's desktop icon, made from the product logo: the SVG itself for
// desktops that scale it, and PNG renderings at the sizes icon themes look for.
//
//   quenfield_desktop_icon FOLDER    writes FOLDER/scalable/NAME.svg and FOLDER/<n>x<n>/NAME.png
#include <juce_gui_basics/juce_gui_basics.h>

#include "menubar/ProductLogo.h"

#include <iostream>

// Returns 2 for a wrong argument count, 1 when the SVG or any PNG cannot be written or the logo
// does not parse, and 0 once all four files are written.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: quenfield_desktop_icon FOLDER" << std::endl;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    // A relative FOLDER is taken from the working directory; an absolute one stands as given.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::String name ("com.marrowgate.Quenfield");

    const auto svg = folder.getChildFile ("scalable/" + name + ".svg");
    if (! svg.getParentDirectory().createDirectory() || ! svg.replaceWithText (ProductLogo::svg))
    {
        std::cerr << "cannot write " << svg.getFullPathName() << std::endl;
        return 1;
    }

    // The -1 leaves out the array's terminating null character, so only the SVG text is parsed.
    const auto logo = juce::Drawable::createFromImageData (ProductLogo::svg, sizeof (ProductLogo::svg) - 1);
    if (logo == nullptr)
    {
        std::cerr << "the logo does not parse as SVG" << std::endl;
        return 1;
    }

    for (const auto size : { 48, 128, 256 })
    {
        // The `true` clears the image, so whatever the logo does not cover stays transparent.
        juce::Image image (juce::Image::ARGB, size, size, true);
        {
            // The Graphics lives only in this block, so drawing is over before the image is
            // written.
            juce::Graphics g (image);
            // Centred placement keeps the logo's proportions, fitted into the size by size square.
            logo->drawWithin (g, juce::Rectangle<float> ((float) size, (float) size), juce::RectanglePlacement::centred, 1.0f);
        }

        const auto file = folder.getChildFile (juce::String (size) + "x" + juce::String (size) + "/" + name + ".png");
        file.getParentDirectory().createDirectory();
        // FileOutputStream writes on at the end of an existing file, so an old PNG is deleted
        // first.
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << std::endl;
            return 1;
        }
    }

    return 0;
}
