// The level meter's scale, colours and smallest visible bar.
#include <gtest/gtest.h>

#include "editor/QuenfieldGUI.h"

using Meter = QuenfieldGUI::MeterComponent;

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
