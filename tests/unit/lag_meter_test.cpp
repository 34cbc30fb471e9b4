#include "driver/lag_meter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace morvane;

// Each move: the clock before it, the increment, the engine's own time, and
// the GUI's next reading; the lag is what the clock lost beyond the
// engine's time and the increment.
TEST(LagMeter, KeepsTheLargestRecentLagAndForgetsItSlowly) {
    LagMeter meter;
    EXPECT_EQ(meter.estimate(), 0);
    struct Step {
        int64_t before, increment, thought, after;
        bool sample;
        int64_t lastSample;
        int32_t estimate;
    };
    const Step steps[] = {
        {20000, 0, 600, 19380, true, 20, 20},
        {19380, 0, 500, 18880, true, 0, 19},     // a sixteenth fades
        {18880, 100, 300, 18600, true, 80, 80},  // the increment came back
        {18600, 0, 300, 18310, true, 0, 75},
        {18310, 0, 300, 18015, true, 0, 71},   // rounded 5 ms below: no lag
        {18015, 0, 300, 60000, false, 0, 71},  // a new period: no sample
        {60000, 0, 300, 50000, false, 0, 71},  // a GUI paused for seconds
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.after);
        meter.moveSent(step.before, step.increment, step.thought, 7);
        EXPECT_EQ(meter.clockReported(step.after, 7), step.sample);
        EXPECT_EQ(meter.lastSample(), step.lastSample);
        EXPECT_EQ(meter.estimate(), step.estimate);
    }
}

TEST(LagMeter, PairsOnlyAReadingOfTheSameGame) {
    LagMeter meter;
    // No move sent yet.
    EXPECT_FALSE(meter.clockReported(1000, 7));
    // Another position: a new game, a take-back, another line.
    meter.moveSent(20000, 0, 600, 7);
    EXPECT_FALSE(meter.clockReported(19000, 8));
    // The pairing ends with the first reading.
    EXPECT_FALSE(meter.clockReported(19000, 7));
    EXPECT_EQ(meter.estimate(), 0);
}

// A GUI's clock may say anything (the UCI fuzz target sent a wtime of twenty
// digits): the extremes give no sample and no overflow, which the sanitizer
// build would report.
TEST(LagMeter, ExtremeReadingsAreNoSample) {
    constexpr int64_t Most = std::numeric_limits<int64_t>::max();
    constexpr int64_t Least = std::numeric_limits<int64_t>::min();
    LagMeter meter;
    const int64_t cases[][4] = {{Most, 10, 0, Least}, {Least, Most, Most, Most}, {Most, Most, Least, Most}};
    for (const auto& c : cases) {
        meter.moveSent(c[0], c[1], c[2], 7);
        EXPECT_FALSE(meter.clockReported(c[3], 7));
        EXPECT_EQ(meter.estimate(), 0);
    }
}
