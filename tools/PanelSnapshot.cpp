// Renders the control panel to PNG files, headless: at the size of a 1040-pixel-high display's
// editor and at the size of the smallest editor, once in silence and once with loud meters, and
// the small one once more at twice the pixel density. And the whole editor, as the README shows it
// (editor.png): menu bar and panel at 1200 x 600 with the factory preset "Warm", after a few
// seconds of a voice-like signal have gone through the processor, so that the level meters and
// the gain-reduction meters show what they show while someone speaks.
//
//   quenfield_panel_snapshot [output folder]   (default: ./panel-snapshots)
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/QuenfieldAudioProcessorEditor.h"
#include "editor/QuenfieldGUI.h"
#include "menubar/MenuBar.h"
#include "processor/QuenfieldAudioProcessor.h"

#include <cmath>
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

bool writeSnapshot (juce::Component& component, const juce::File& file, float scale = 1.0f)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
// A voice, roughly: a sung-through vowel on 140 Hz with vibrato and a rich set of harmonics, in
// syllables four times a second, peaking around -8 dBFS; and every 0.7 s a sibilant, 90 ms of
// high-passed noise. The right channel is the left a little softer, as from a mono microphone
// panned slightly.
class VoiceLikeSignal
{
public:
    explicit VoiceLikeSignal (double rate) : sampleRate (rate) {}

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = (double) sampleCount++ / sampleRate;
            const double f0 = 140.0 * (1.0 + 0.025 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.5 * t));
            phase += f0 / sampleRate;
            phase -= std::floor (phase);

            double vowel = 0.0;
            for (int h = 1; h <= 24; ++h)
            {
                // Louder around 500 Hz and 1.5 kHz, as a vowel's formants make it.
                const double f = f0 * h;
                const double formants = 1.0 + 2.5 * std::exp (-std::pow ((f - 500.0) / 250.0, 2.0))
                                            + 1.5 * std::exp (-std::pow ((f - 1500.0) / 400.0, 2.0));
                vowel += formants / h * std::sin (2.0 * juce::MathConstants<double>::pi * h * phase);
            }

            const double syllable = std::pow (std::sin (juce::MathConstants<double>::pi * std::fmod (t * 4.0, 1.0)), 2.0);
            const double sibilantTime = std::fmod (t, 0.7);
            const bool sibilant = sibilantTime > 0.45 && sibilantTime < 0.54;

            // A first difference of white noise, twice: 12 dB per octave up, the sound of an "s".
            const double noise = random.nextDouble() * 2.0 - 1.0;
            const double once = noise - lastNoise;
            const double hiss = once - lastOnce;
            lastNoise = noise;
            lastOnce = once;

            const auto sample = (float) (0.11 * syllable * vowel * (sibilant ? 0.3 : 1.0) + (sibilant ? 0.09 * hiss : 0.0));
            buffer.setSample (0, i, sample);
            if (buffer.getNumChannels() > 1)
                buffer.setSample (1, i, 0.85f * sample);
        }
    }

private:
    double sampleRate;
    juce::int64 sampleCount = 0;
    double phase = 0.0, lastNoise = 0.0, lastOnce = 0.0;
    juce::Random random { 7 };
};

// The editor as the README shows it; false when the file cannot be written.
bool writeEditorPicture (const juce::File& file)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;   // 10 ms

    QuenfieldAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    QuenfieldAudioProcessorEditor editor (processor);
    editor.setSize (1200, 600);

    QuenfieldGUI* panel = nullptr;
    MenuBar* bar = nullptr;
    for (auto* child : editor.getChildren())
    {
        if (auto* p = dynamic_cast<QuenfieldGUI*> (child))  panel = p;
        if (auto* b = dynamic_cast<MenuBar*> (child))       bar = b;
    }

    if (panel == nullptr || bar == nullptr || bar->getPresetLibrary() == nullptr)
        return false;

    // As the preset menu loads it: one step to undo, so the undo button shows enabled.
    {
        const EditHistory::Action step (processor.history);
        bar->getPresetLibrary()->loadFactoryPreset ("Warm");
    }

    // In real time, with the panel refreshed every 20 ms as on screen: the reduction meters'
    // movement is timed by the clock. The picture is taken at a syllable's loudest, 40 ms after a
    // sibilant.
    VoiceLikeSignal voice (rate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int blocks = (int) std::lround (3.38 * rate / blockSize);

    for (int block = 0; block < blocks; ++block)
    {
        voice.fill (buffer);
        processor.processBlock (buffer, midi);

        if (block % 2 == 1)
        {
            juce::Thread::sleep (20);
            panel->refresh();
        }
    }

    bar->refresh();
    processor.releaseResources();
    return writeSnapshot (editor, file);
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

    const auto editorPicture = folder.getChildFile ("editor.png");
    if (writeEditorPicture (editorPicture))
        std::cout << editorPicture.getFullPathName() << "\n";
    else
    {
        std::cerr << "cannot write " << editorPicture.getFullPathName() << "\n";
        ++failures;
    }

    return failures == 0 ? 0 : 1;
}
