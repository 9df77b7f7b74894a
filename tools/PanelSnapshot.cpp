// Renders the control panel to PNG files, headless: at the size of a 1040-pixel-high display's
// editor and at the size of the smallest editor, once in silence and once with loud meters, and
// the small one once more at twice the pixel density.
//
//   quenfield_panel_snapshot [output folder]   (default: ./panel-snapshots)
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/QuenfieldGUI.h"
#include "processor/QuenfieldAudioProcessor.h"

#include <iostream>

namespace
{
// Knobs spread over their ranges, so that arcs, pointers and read-outs of every kind show.
void setVariedValues (QuenfieldAudioProcessor& p)
{
    const std::pair<const char*, float> values[] = {
        { "inputGain", 6.5f }, { "hpfFreq", 120.0f }, { "lowGain", -3.26f }, { "midGain", 2.0f },
        { "highGain", 4.5f }, { "airGain", 18.0f }, { "lpfFreq", 16000.0f }, { "compThresh", -24.0f },
        { "compRatio", 4.0f }, { "compAttack", 0.1f }, { "compRelease", 120.0f }, { "compMakeup", 3.0f },
        { "deEssFreq", 6500.0f }, { "deEssAmount", 35.0f }, { "satDrive", 8.0f }, { "satMix", 25.0f },
        { "width", 140.0f }, { "reverbSize", 60.0f }, { "reverbDamping", 35.0f }, { "reverbMix", 100.0f },
        { "outputGain", -48.0f },
    };

    for (const auto& [id, value] : values)
        if (auto* param = p.apvts.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void setLevels (QuenfieldAudioProcessor& p, float inL, float inR, float outL, float outR)
{
    p.inputLevelL = inL;
    p.inputLevelR = inR;
    p.outputLevelL = outL;
    p.outputLevelR = outR;
}

bool writeSnapshot (QuenfieldGUI& panel, const juce::File& file, float scale = 1.0f)
{
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, scale);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "panel-snapshots");
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    QuenfieldAudioProcessor processor;
    setVariedValues (processor);
    QuenfieldGUI panel (processor);

    const juce::Point<int> sizes[] = { { 1456, 658 }, { 800, 362 } };
    int failures = 0;

    for (auto size : sizes)
    {
        panel.setSize (size.x, size.y);
        const auto stem = "panel-" + juce::String (size.x) + "x" + juce::String (size.y);

        // Loud: input at -6 and -10 dB, output at +3.5 dB (the red zone) and -1 dB.
        const std::pair<const char*, std::array<float, 4>> states[] = {
            { "silence", { 0.0f, 0.0f, 0.0f, 0.0f } },
            { "loud",    { 0.5f, 0.316f, 1.5f, 0.89f } },
        };

        for (const auto& [name, levels] : states)
        {
            setLevels (processor, levels[0], levels[1], levels[2], levels[3]);
            panel.refresh();   // the meters show the levels of the panel's last refresh
            const auto file = folder.getChildFile (stem + "-" + name + ".png");

            if (writeSnapshot (panel, file))
                std::cout << file.getFullPathName() << "\n";
            else
            {
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                ++failures;
            }
        }
    }

    // As on a display scaled by 2: the panel must draw at the finer pixel grid, not enlarge.
    const auto hiDpi = folder.getChildFile ("panel-800x362-loud@2x.png");
    if (writeSnapshot (panel, hiDpi, 2.0f))
        std::cout << hiDpi.getFullPathName() << "\n";
    else
        ++failures;

    return failures == 0 ? 0 : 1;
}
