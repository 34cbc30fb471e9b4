#include "driver/clock_settings.h"

#include <gtest/gtest.h>

#include <climits>

using namespace morvane;

namespace {

// A Player's limits right after construction.
struct Limits {
    int32_t timeLimit = 0;
    int32_t maxDepth = 2;
};

}  // namespace

TEST(ClockSettings, TimeLimitsFollowTheClock) {
    struct Case {
        const char* name;
        int level;
        int centiseconds;
        int fullmove;
        int32_t expected;
    };
    const Case cases[] = {
        {"first move of 40", 40, 30000, 1, 300000 / 43},
        {"last move of the period", 40, 30000, 40, 75000},
        {"first move of the next period", 40, 30000, 41, 300000 / 43},
        {"move 26 leaves 15", 40, 30000, 26, 300000 / 18},
        {"whole game one period", 0, 30000, 1, 7500},
        {"whole game, late", 0, 30000, 90, 7500},
        // A share that truncates to 0 would mean no limit at all.
        {"many moves on a nearly empty clock", 200, 5, 1, 1},
        {"huge period on a huge clock", INT_MAX, INT_MAX, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockSettings clock;
        Limits limits;
        clock.setLevel(c.level, limits.maxDepth);
        clock.setTime(c.centiseconds, limits.maxDepth);
        clock.computeTimeLimit(c.fullmove, limits.timeLimit);
        EXPECT_EQ(limits.timeLimit, c.expected);
        EXPECT_EQ(limits.maxDepth, 32);
    }
    EXPECT_EQ(300000 / 43, 6976);
}

TEST(ClockSettings, ExtraTimeShrinksTowardsTheTimeControl) {
    struct Case {
        int level;
        int fullmove;  // gives movesLeft
        int32_t grant;
    };
    const Case cases[] = {
        {40, 1, 7500},    // movesLeft 40: the whole share
        {40, 26, 10000},  // movesLeft 15: half of 20000
        {40, 31, 7500},   // movesLeft 10: a quarter of 30000
        {40, 36, 7500},   // movesLeft 5: an eighth of 60000
        {0, 1, 7500},     // one period: a fortieth of the clock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullmove);
        ClockSettings clock;
        Limits limits;
        clock.setLevel(c.level, limits.maxDepth);
        clock.setTime(30000, limits.maxDepth);
        clock.computeTimeLimit(c.fullmove, limits.timeLimit);
        EXPECT_EQ(clock.grantExtraTime(c.fullmove, limits.timeLimit), c.grant);
        // One grant per search, even when it was 0.
        EXPECT_EQ(clock.grantExtraTime(c.fullmove, limits.timeLimit), 0);
        clock.timeExtended = 0;
        EXPECT_EQ(clock.grantExtraTime(c.fullmove, limits.timeLimit), c.grant);
    }
}

TEST(ClockSettings, ExtraTimeNeverSpendsTheLastQuarter) {
    // One move per period: the share is the whole clock.
    ClockSettings clock;
    Limits limits;
    clock.setLevel(1, limits.maxDepth);
    clock.setTime(1000, limits.maxDepth);
    clock.computeTimeLimit(7, limits.timeLimit);
    EXPECT_EQ(limits.timeLimit, 2500);
    int32_t grant = clock.grantExtraTime(7, limits.timeLimit);
    EXPECT_EQ(grant, 5000);
    EXPECT_LE(limits.timeLimit + grant, 10000 * 3 / 4);
}

TEST(ClockSettings, NoExtraTimeWithoutAClock) {
    Limits limits;
    ClockSettings fixedTime;
    fixedTime.setMoveTime(5, limits.timeLimit, limits.maxDepth);
    EXPECT_EQ(fixedTime.grantExtraTime(1, limits.timeLimit), 0);
    ClockSettings unknown;
    EXPECT_EQ(unknown.grantExtraTime(1, 0), 0);
    ClockSettings nearlyOut;
    nearlyOut.remainingTime = 30;
    EXPECT_EQ(nearlyOut.grantExtraTime(1, 0), 0);
}

TEST(ClockSettings, FixedDepthAndFixedTimeReplaceEachOther) {
    ClockSettings clock;
    Limits limits;

    clock.setDepth(1, limits.timeLimit, limits.maxDepth);
    EXPECT_EQ(clock.fixedDepth, 2);
    EXPECT_EQ(limits.maxDepth, 2);
    EXPECT_EQ(limits.timeLimit, -1);

    clock.setDepth(40, limits.timeLimit, limits.maxDepth);
    EXPECT_EQ(clock.fixedDepth, 40);
    EXPECT_EQ(limits.maxDepth, 2);  // above 32 leaves the depth alone
    clock.computeTimeLimit(1, limits.timeLimit);
    EXPECT_EQ(limits.timeLimit, -1);

    clock.setMoveTime(0, limits.timeLimit, limits.maxDepth);
    EXPECT_EQ(clock.fixedDepth, -1);
    EXPECT_EQ(clock.fixedMoveTime, 100);
    EXPECT_EQ(limits.timeLimit, 100);
    EXPECT_EQ(limits.maxDepth, 32);
    limits.timeLimit = 0;
    clock.computeTimeLimit(1, limits.timeLimit);
    EXPECT_EQ(limits.timeLimit, 100);

    clock.setDepth(6, limits.timeLimit, limits.maxDepth);
    EXPECT_EQ(clock.fixedMoveTime, -1);
    EXPECT_EQ(limits.maxDepth, 6);
    EXPECT_EQ(limits.timeLimit, -1);

    // The clock mode clears both.
    clock.setTime(5, limits.maxDepth);
    EXPECT_EQ(clock.remainingTime, 100);
    EXPECT_EQ(clock.fixedDepth, -1);
    EXPECT_EQ(clock.fixedMoveTime, -1);
    EXPECT_EQ(limits.maxDepth, 32);
}

TEST(ClockSettings, SettingsWithoutTimeLeaveTheLimitAlone) {
    ClockSettings clock;
    int32_t timeLimit = 1234;
    clock.computeTimeLimit(1, timeLimit);
    EXPECT_EQ(timeLimit, 1234);
    clock.movesPerPeriod = 40;
    clock.computeTimeLimit(1, timeLimit);
    EXPECT_EQ(timeLimit, 1234);
}

TEST(ClockSettings, HugeProtocolNumbersClamp) {
    ClockSettings clock;
    Limits limits;
    clock.setTime(INT_MAX, limits.maxDepth);
    EXPECT_EQ(clock.remainingTime, INT32_MAX);
    clock.setTime(INT_MIN, limits.maxDepth);
    EXPECT_EQ(clock.remainingTime, 100);
    clock.setMoveTime(INT_MAX, limits.timeLimit, limits.maxDepth);
    EXPECT_EQ(clock.fixedMoveTime, INT32_MAX);
    EXPECT_EQ(limits.timeLimit, INT32_MAX);
    clock.setMoveTime(INT_MIN, limits.timeLimit, limits.maxDepth);
    EXPECT_EQ(clock.fixedMoveTime, 100);

    ClockSettings level;
    level.setLevel(INT_MAX, limits.maxDepth);
    level.setTime(INT_MAX, limits.maxDepth);
    for (int fullmove : {1, 2, INT_MAX}) {
        level.computeTimeLimit(fullmove, limits.timeLimit);
        EXPECT_GE(limits.timeLimit, 0);
        level.timeExtended = 0;
        EXPECT_GE(level.grantExtraTime(fullmove, limits.timeLimit), 0);
    }
}
