// The gain-reduction meter's ballistics and texts, driven with readings and time given by the test.
#include <gtest/gtest.h>

#include "editor/GainReductionMeter.h"

#include <deque>
#include <limits>
#include <utility>

TEST (GainReductionMeter, RisesAtOnceFallsSteadilyAndHoldsItsPeakBriefly)
{
    std::deque<float> readings;
    GainReductionMeter meter ("Compression", { [&readings]
    {
        const float r = readings.empty() ? 0.0f : readings.front();
        if (! readings.empty())
            readings.pop_front();
        return r;
    } });
    meter.setSize (60, 200);

    // Each step: the reading taken, the time since the last one, then the bar, the peak mark and
    // the two texts.
    const struct { float reading; double seconds; float shown, peak; const char* readout; } steps[] = {
        { 12.0f, 0.02, 12.0f, 12.0f, "12.0 dB" },  // up at once
        { 0.0f,  0.1,  9.0f,  12.0f, "9.0 dB" },   // 30 dB a second down; the peak mark stays
        { 4.0f,  0.5,  4.0f,  12.0f, "4.0 dB" },   // a reading above the fall holds the bar there
        { 0.0f,  0.3,  0.0f,  12.0f, "0.0 dB" },   // never below 0
        { 0.0f,  0.2,  0.0f,  6.0f,  "0.0 dB" },   // after a second the mark falls too
        { 0.0f,  0.7,  0.0f,  0.0f,  "0.0 dB" },
        { std::numeric_limits<float>::quiet_NaN(), 0.02, 0.0f, 0.0f, "0.0 dB" },  // a NaN reads as none
        { std::numeric_limits<float>::infinity(), 0.02, 0.0f, 0.0f, "0.0 dB" },
        { -3.0f, 0.02, 0.0f, 0.0f, "0.0 dB" },
        { 9.0f,  0.02, 9.0f,  9.0f,  "9.0 dB" },
        { 15.0f, 2.0,  0.0f,  0.0f,  "0.0 dB" },   // after a long pause: the pause's peak, dropped
        { 3.0f,  0.02, 3.0f,  3.0f,  "3.0 dB" },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (testing::Message() << "reading " << s.reading << " after " << s.seconds << " s");
        readings.push_back (s.reading);
        meter.advance (s.seconds);
        EXPECT_NEAR (meter.getShownReduction (0), s.shown, 1e-4f);
        EXPECT_NEAR (meter.getPeak (0), s.peak, 1e-4f);
        EXPECT_EQ (meter.getReductionText(), s.readout);
    }
}

// A reading is the largest reduction since the last one, so the first after the meter comes into
// being would show whatever happened while no editor was open.
TEST (GainReductionMeter, ANewMeterDropsWhatPiledUpBeforeIt)
{
    float pending = 18.0f;
    GainReductionMeter meter ("De-esser", { [&pending] { return std::exchange (pending, 0.0f); } });

    meter.advance (0.02);
    EXPECT_FLOAT_EQ (meter.getShownReduction (0), 0.0f);
    EXPECT_FLOAT_EQ (meter.getPeak (0), 0.0f);
}

TEST (GainReductionMeter, ScaleRunsFromNoReductionAtTheTopToItsRangeAtTheBottom)
{
    for (const auto& [db, y] : { std::pair { 0.0f, 10.0f }, { 6.0f, 35.0f }, { 24.0f, 110.0f }, { 40.0f, 110.0f }, { -5.0f, 10.0f } })
        EXPECT_FLOAT_EQ (GainReductionMeter::reductionToY (db, 10.0f, 110.0f), y) << db;
}
