// The level meter's scale, colours and smallest visible bar.
#include <gtest/gtest.h>

#include "QuenfieldGUITestAccess.h"
#include "editor/QuenfieldGUI.h"
#include "processor/QuenfieldAudioProcessor.h"
#include "XWindowPixels.h"

using Meter = MeterComponent;

namespace
{
Meter makeMeter (float level)
{
    return Meter ([level] { return level; }, [level] { return level; }, "Input", 12.0f);
}

juce::Image render (float level)
{
    auto meter = makeMeter (level);
    meter.setSize (60, 300);
    return meter.createComponentSnapshot (meter.getLocalBounds(), true, 1.0f);
}

// Rows in which the centre column of the left bar is clearly lit in one rendering and not in the
// other (anti-aliased edges only tint a row).
int litRows (const juce::Image& silent, const juce::Image& image)
{
    const int x = 17; // the left bar spans x 9 to 26 at a width of 60
    int rows = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        rows += image.getPixelAt (x, y).getGreen() - silent.getPixelAt (x, y).getGreen() > 64 ? 1 : 0;
    return rows;
}

bool identical (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (MeterComponent, ScaleMarksLieWhereTheScaleSaysInPercentOfTheTrack)
{
    const auto meter = makeMeter (0.0f);
    const std::pair<float, float> cases[] = {
        { -100.0f, 0.0f }, { -60.0f, 0.0f }, { -24.0f, 42.0f }, { -12.0f, 62.0f }, { 0.0f, 84.0f },
        { 6.0f, 92.0f }, { 12.0f, 100.0f }, { 20.0f, 100.0f },
    };

    // A track from y 300 (bottom) up to y 200: the height above the bottom is the percentage.
    for (const auto& [db, percent] : cases)
        EXPECT_NEAR (300.0f - meter.levelToY (db, 200.0f, 300.0f), percent, 1e-3f) << db << " dB";
}

TEST (MeterComponent, LinearLevelsAsTheMeterShowsThem)
{
    const auto meter = makeMeter (0.0f);
    const std::pair<float, float> cases[] = {
        { -1.0f, -60.0f }, { 0.0f, -60.0f }, { 0.000001f, -60.0f }, { 0.0000011f, -60.0f },
        { 0.001f, -60.0f }, { 1.0f, 0.0f }, { 2.0f, 6.0206f }, { 5.0f, 12.0f },
    };

    for (const auto& [linear, db] : cases)
        EXPECT_NEAR (meter.toDisplayDecibels (linear), db, 1e-3f) << linear;
}

TEST (MeterComponent, LevelColourChangesAboveMinus9Minus3AndPlus3)
{
    const std::pair<float, juce::uint32> cases[] = {
        { -60.0f, 0xff00ff6e }, { -9.0f, 0xff00ff6e }, { -8.9f, 0xffffe828 }, { -3.0f, 0xffffe828 },
        { -2.9f, 0xffff7612 }, { 3.0f, 0xffff7612 }, { 3.1f, 0xffff2626 }, { 12.0f, 0xffff2626 },
    };

    for (const auto& [db, argb] : cases)
        EXPECT_EQ (Meter::levelColour (db).getARGB(), argb) << db << " dB";
}

TEST (MeterComponent, AnySignalShowsATwoPixelBarAndSilenceNone)
{
    const auto silent = render (0.0f);

    // At the threshold the meter still counts as silent; just above it (about -119 dB) shows.
    EXPECT_TRUE (identical (silent, render (0.000001f)));

    const int rows = litRows (silent, render (0.0000011f));
    EXPECT_GE (rows, 2);
    EXPECT_LE (rows, 4);

    // A real level fills the track up to its mark: full scale reaches 84 % of it.
    EXPECT_GT (litRows (silent, render (1.0f)), 150);
}

namespace
{
// Pixels whose colour differs by more than `tolerance` in a channel.
int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            count += std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                     || std::abs (p.getBlue() - q.getBlue()) > tolerance ? 1 : 0;
        }

    return count;
}
} // namespace

// The meters redraw only what a level change touches. However the levels move (a little, a lot,
// into another colour, to silence and back), the meter's picture of itself, and what the window
// shows, are what a panel drawing the meters whole shows: within a unit or two of a colour channel,
// as the framework's rasteriser covers the last column of a clipped area by 255/256 only. A part
// left out of a redraw would differ by far more.
TEST (MeterComponent, UpdatedPieceByPieceTheMetersShowWhatAWholePaintShows)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";

    QuenfieldAudioProcessor processor;
    QuenfieldGUI panel (processor);
    panel.setSize (1456, 658);
    panel.addToDesktop (0);
    panel.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    const auto window = (unsigned long) (juce::pointer_sized_uint) panel.getPeer()->getNativeHandle();

    const std::array<float, 4> steps[] = {
        { 0.5f, 0.3f, 0.6f, 0.25f },        // from silence
        { 0.48f, 0.31f, 0.61f, 0.2f },      // small moves, up and down
        { 0.7f, 0.05f, 1.5f, 0.9f },        // into other colours, and a long fall
        { 0.0000011f, 0.2f, 0.1f, 0.0f },   // the smallest bar, and silence
        { 0.3f, 0.3f, 3.0f, 0.3f },         // from the smallest bar, and over the top of the scale
        { 0.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& levels : steps)
    {
        processor.inputLevelL = levels[0];
        processor.inputLevelR = levels[1];
        processor.outputLevelL = levels[2];
        processor.outputLevelR = levels[3];
        panel.refresh();

        QuenfieldGUI whole (processor);
        whole.setSize (panel.getWidth(), panel.getHeight());
        whole.refresh();

        for (auto* meter : { &QuenfieldGUITestAccess::inputMeter (panel), &QuenfieldGUITestAccess::outputMeter (panel) })
        {
            SCOPED_TRACE (juce::String (levels[0]) + " " + juce::String (levels[2]) + ", " + meter->getTitle());
            const auto area = meter->getBounds();
            const auto expected = whole.createComponentSnapshot (area, true, 1.0f);

            EXPECT_EQ (differingPixels (panel.createComponentSnapshot (area, true, 1.0f), expected, 2), 0);

            // The window paints a moment later.
            const auto onScreen = [&] { return differingPixels (readWindowPixels (window, area), expected, 2); };
            int left = onScreen();
            for (int tries = 0; left != 0 && tries < 50; ++tries)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                left = onScreen();
            }

            EXPECT_EQ (left, 0);
        }
    }

    // And many moves at random, of any size, the last few on a display of twice the pixel
    // density: the picture still matches.
    juce::Random random (11);

    for (int step = 0; step < 25; ++step)
    {
        const float scale = step < 20 ? 1.0f : 2.0f;

        for (auto* level : { &processor.inputLevelL, &processor.inputLevelR, &processor.outputLevelL, &processor.outputLevelR })
        {
            const auto previous = level->load();
            *level = random.nextInt (4) == 0 ? random.nextFloat() * 2.0f
                                             : juce::jlimit (0.0f, 2.0f, previous + (random.nextFloat() - 0.5f) * 0.1f);
        }

        panel.refresh();

        QuenfieldGUI whole (processor);
        whole.setSize (panel.getWidth(), panel.getHeight());
        whole.refresh();

        for (auto* meter : { &QuenfieldGUITestAccess::inputMeter (panel), &QuenfieldGUITestAccess::outputMeter (panel) })
        {
            const auto area = meter->getBounds();
            EXPECT_EQ (differingPixels (panel.createComponentSnapshot (area, true, scale), whole.createComponentSnapshot (area, true, scale), 2), 0)
                << "step " << step << ", " << meter->getTitle();
        }
    }
}
