// Cost of the control panel while its window is open: one refresh (21 read-outs, two level
// meters and two gain-reduction meters refreshed, 30 to 36 times a second) with nothing moving, with the meters moving as a voice's
// levels do (the meters then redraw what changed in their pictures of themselves), and with
// everything moving; the meters painted whole; and full-panel paints. All at 1600 x 800 on the
// software renderer. The editor's cost as a host runs it is HostedEditorBenchmark's.
#include <benchmark/benchmark.h>

#include "editor/QuenfieldGUI.h"
#include "processor/QuenfieldAudioProcessor.h"

#include <cmath>
#include <vector>

namespace
{
struct PanelFixture
{
    QuenfieldAudioProcessor processor;
    QuenfieldGUI panel { processor };
    std::vector<juce::Slider*> knobs;
    juce::RectangleList<int> meterAreas;
    juce::Image image { juce::Image::ARGB, 1600, 800, true, juce::SoftwareImageType() };

    PanelFixture()
    {
        panel.setSize (1600, 800);

        for (auto* child : panel.getChildren())
        {
            if (auto* knob = dynamic_cast<juce::Slider*> (child))
                knobs.push_back (knob);
            if (dynamic_cast<MeterComponent*> (child) != nullptr || dynamic_cast<GainReductionMeter*> (child) != nullptr)
                meterAreas.add (child->getBounds());
        }
    }

    // Loud levels that differ from tick to tick, as while audio plays.
    void setLevels (int tick)
    {
        const float wobble = (tick & 1) ? 0.9f : 1.0f;
        processor.inputLevelL = 0.5f * wobble;
        processor.inputLevelR = 0.3f * wobble;
        processor.outputLevelL = 1.5f * wobble;
        processor.outputLevelR = 0.9f * wobble;
        setReductions (wobble);
    }

    // Reductions for the meters to take at the next tick, in proportion to a level.
    void setReductions (float level)
    {
        processor.compressorReductionL.raise (9.0f * level);
        processor.compressorReductionR.raise (7.0f * level);
        processor.deEsserReduction.raise (4.0f * level);
    }

    // Every knob moves, as under automation of all of them.
    void moveKnobs (int tick)
    {
        for (auto* knob : knobs)
            knob->setValue (knob->proportionOfLengthToValue ((tick & 1) ? 0.3 : 0.7), juce::dontSendNotification);
    }

    void paint (const juce::RectangleList<int>* clip)
    {
        juce::Graphics g (image);
        if (clip != nullptr)
            g.reduceClipRegion (*clip);
        panel.paintEntireComponent (g, true);
    }
};

// A tick while the host plays audio but no parameter moves: the usual case.
void BM_PanelTimerTick_LevelsMove (benchmark::State& state)
{
    PanelFixture f;
    int tick = 0;

    for (auto _ : state)
    {
        f.setLevels (++tick);
        f.panel.refresh();
    }
}

// A tick in which all 21 read-outs change as well.
void BM_PanelTimerTick_EverythingMoves (benchmark::State& state)
{
    PanelFixture f;
    int tick = 0;

    for (auto _ : state)
    {
        f.setLevels (++tick);
        f.moveKnobs (tick);
        f.panel.refresh();
    }
}

// A tick while a voice plays: levels that swell and fall, with a little flutter on top, as a
// voice's peaks do. The meters redraw what moved in their pictures of themselves (painted once
// before, as a window would).
void BM_PanelTimerTick_VoiceLevels (benchmark::State& state)
{
    PanelFixture f;
    f.paint (nullptr);
    int tick = 0;

    for (auto _ : state)
    {
        const auto t = 0.022 * (double) ++tick;
        const auto level = (float) (0.5 + 0.45 * std::sin (2.0 * juce::MathConstants<double>::pi * 1.3 * t))
                           * (tick % 3 == 0 ? 0.93f : 1.0f);
        f.processor.inputLevelL = level;
        f.processor.inputLevelR = 0.8f * level;
        f.processor.outputLevelL = 1.2f * level;
        f.processor.outputLevelR = 0.9f * level;
        f.setReductions (level);
        f.panel.refresh();
    }
}

// A tick with nothing new: silence, no automation.
void BM_PanelTimerTick_Idle (benchmark::State& state)
{
    PanelFixture f;
    for (auto _ : state)
        f.panel.refresh();
}

// What the window paints after a tick: the two meters, over the panel behind them.
void BM_PanelMeterRepaint (benchmark::State& state)
{
    PanelFixture f;
    f.setLevels (0);

    for (auto _ : state)
    {
        f.paint (&f.meterAreas);
        benchmark::DoNotOptimize (f.image.getPixelAt (0, 0));
    }
}

// The whole panel once its background is drawn, e.g. when the window is uncovered.
void BM_PanelFullPaint (benchmark::State& state)
{
    PanelFixture f;
    f.setLevels (0);
    f.paint (nullptr);

    for (auto _ : state)
    {
        f.paint (nullptr);
        benchmark::DoNotOptimize (f.image.getPixelAt (0, 0));
    }
}

// The whole panel right after a layout, as while the user resizes the window.
void BM_PanelFullPaintAfterLayout (benchmark::State& state)
{
    PanelFixture f;
    f.setLevels (0);

    for (auto _ : state)
    {
        f.panel.resized();
        f.paint (nullptr);
        benchmark::DoNotOptimize (f.image.getPixelAt (0, 0));
    }
}
} // namespace

BENCHMARK (BM_PanelTimerTick_Idle)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PanelTimerTick_LevelsMove)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PanelTimerTick_VoiceLevels)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PanelTimerTick_EverythingMoves)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PanelMeterRepaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PanelFullPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PanelFullPaintAfterLayout)->Unit (benchmark::kMicrosecond);
