#include "driver/clock_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

using namespace morvane;

TEST(ClockSettings, TimeLimitsFollowTheClock) {
    struct Case {
        const char* name;
        int level;
        int centiseconds;
        int movesPlayed;  // by the side to move since the position was set
        int32_t expected;
    };
    const Case cases[] = {
        {"first move of 40", 40, 30000, 0, 300000 / 43},
        {"last move of the period", 40, 30000, 39, 75000},
        {"first move of the next period", 40, 30000, 40, 300000 / 43},
        {"move 26 leaves 15", 40, 30000, 25, 300000 / 18},
        {"whole game one period: a thirtieth", 0, 30000, 0, 10000},
        {"whole game, late", 0, 30000, 89, 10000},
        // A share that truncates to 0 would mean no limit at all.
        {"many moves on a nearly empty clock", 200, 5, 0, 1},
        {"huge period on a huge clock", INT_MAX, INT_MAX, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockSettings clock;
        SearchLimits limits;
        clock.setLevel(c.level, 0, 0, limits);
        clock.setTime(c.centiseconds, limits);
        clock.computeTimeLimit(c.movesPlayed, limits.timeLimit);
        EXPECT_EQ(limits.timeLimit, c.expected);
        EXPECT_EQ(limits.maxDepth, 32);
    }
    EXPECT_EQ(300000 / 43, 6976);
}

TEST(ClockSettings, ExtraTimeShrinksTowardsTheTimeControl) {
    struct Case {
        int level;
        int movesPlayed;  // gives movesLeft
        int32_t grant;
    };
    const Case cases[] = {
        {40, 0, 7500},    // movesLeft 40: the whole share
        {40, 25, 10000},  // movesLeft 15: half of 20000
        {40, 30, 7500},   // movesLeft 10: a quarter of 30000
        {40, 35, 7500},   // movesLeft 5: an eighth of 60000
        {0, 0, 10000},    // one period: a thirtieth of the clock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movesPlayed);
        ClockSettings clock;
        SearchLimits limits;
        clock.setLevel(c.level, 0, 0, limits);
        clock.setTime(30000, limits);
        clock.computeTimeLimit(c.movesPlayed, limits.timeLimit);
        EXPECT_EQ(clock.grantExtraTime(c.movesPlayed, limits.timeLimit), c.grant);
        // One grant per search, even when it was 0.
        EXPECT_EQ(clock.grantExtraTime(c.movesPlayed, limits.timeLimit), 0);
        clock.timeExtended = 0;
        EXPECT_EQ(clock.grantExtraTime(c.movesPlayed, limits.timeLimit), c.grant);
    }
}

TEST(ClockSettings, ExtraTimeNeverSpendsTheLastQuarter) {
    // One move per period: the share is the whole clock.
    ClockSettings clock;
    SearchLimits limits;
    clock.setLevel(1, 0, 0, limits);
    clock.setTime(1000, limits);
    clock.computeTimeLimit(6, limits.timeLimit);
    EXPECT_EQ(limits.timeLimit, 2500);
    int32_t grant = clock.grantExtraTime(6, limits.timeLimit);
    EXPECT_EQ(grant, 5000);
    EXPECT_LE(limits.timeLimit + grant, 10000 * 3 / 4);
}

// Clock states of "level" and "time" and the plan they give: the limit and
// the extra grant on top of it. The last 50 ms of the clock are never planned.
TEST(ClockSettings, IncrementsAndSuddenDeathPlanWithinTheClock) {
    struct Case {
        const char* name;
        int moves;
        int64_t base, increment;  // milliseconds, as "level" gives them
        int centiseconds;         // "time"; -1: none sent
        int movesPlayed;
        int32_t timeLimit, grant;
    };
    const Case cases[] = {
        {"10 s + 0.1 s, first move", 0, 10000, 100, 1000, 0, 333 + 75, 333 + 75},
        {"2 min + 12 s, clock grown to 394 s", 0, 120000, 12000, 39400, 44, 13133 + 9000, 13133 + 9000},
        {"sudden death, 60 s left", 0, 60000, 0, 6000, 10, 2000, 2000},
        {"sudden death, a few hundred ms", 0, 60000, 0, 30, 70, 10, 10},
        {"a few hundred ms with an increment", 0, 10000, 100, 30, 70, 10 + 75, 10 + 75},
        {"increment larger than the base", 0, 5000, 10000, 500, 0, 4950, 0},
        {"clock below the increment", 0, 60000, 2000, 150, 30, 1450, 0},
        {"ten milliseconds with an increment", 0, 1000, 5000, 1, 30, 1, 0},
        {"fractional base and increment", 0, 30000, 250, 3000, 5, 1000 + 187, 1000 + 187},
        {"the base before any time", 0, 90000, 0, -1, 0, 3000, 3000},
        {"40 moves, no increment: as before", 40, 300000, 0, 30000, 0, 6976, 7500},
        {"40 moves with an increment", 40, 300000, 2000, 30000, 25, 300000 / 18 + 1500, 10000 + 1500},
        {"last move of a period with an increment", 40, 300000, 2000, 30000, 39, 75000 + 1500, 37500 + 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockSettings clock;
        SearchLimits limits;
        clock.setLevel(c.moves, c.base, c.increment, limits);
        if (c.centiseconds >= 0) clock.setTime(c.centiseconds, limits);
        clock.computeTimeLimit(c.movesPlayed, limits.timeLimit);
        EXPECT_EQ(limits.timeLimit, c.timeLimit);
        EXPECT_EQ(clock.grantExtraTime(c.movesPlayed, limits.timeLimit), c.grant);
        EXPECT_LE(int64_t(limits.timeLimit) + c.grant, std::max<int64_t>(clock.remainingTime - 50, 1));
    }
}

// The end of the clock: the lag of every move to come (the measured lag
// plus Move Overhead) is set aside before a move is planned. A clock at 0
// or below is not planned at all: the move goes out unsearched.
TEST(ClockSettings, TheLagOfTheMovesToComeIsSetAside) {
    struct Case {
        const char* name;
        int moves;  // "level": 0 is sudden death
        int movesPlayed;
        int64_t increment;         // milliseconds
        int64_t clock;             // the GUI's reading, milliseconds
        int32_t lag;               // reserved per move
        int32_t timeLimit, grant;  // the plan
        bool atOnce;
    };
    const Case cases[] = {
        {"a normal clock, no lag: as it always was", 0, 0, 0, 20000, 0, 666, 666, false},
        // Without an increment the lag of 200 more moves is kept at every
        // move, however long the game has gone on; with one, of 30.
        {"a normal clock, 20 ms of lag, first move", 0, 0, 0, 20000, 20, (20000 - 200 * 20) / 30, 666, false},
        {"a normal clock, 20 ms of lag, move 40", 0, 40, 0, 20000, 20, (20000 - 200 * 20) / 30, 666, false},
        {"200 lags and a second, late", 0, 70, 0, 5000, 20, 1000 / 30, 5000 / 30, false},
        {"200 lags and a second, past move 120", 0, 170, 0, 5000, 20, 1000 / 30, 5000 / 30, false},
        {"an increment covers the lag", 0, 0, 100, 10000, 20, 333 + 75, 333 + 75, false},
        {"an increment smaller than the lag", 0, 0, 10, 1000, 25, 33 - 25 + 10, 33 + 7, false},
        {"a few lags' worth of clock", 0, 0, 0, 200, 20, 1, 0, false},
        {"200 lags' worth, late", 0, 70, 0, 4000, 20, 1, 0, false},
        {"one millisecond", 0, 0, 0, 1, 20, 1, 0, false},
        {"one millisecond, no lag known", 0, 0, 0, 1, 0, 1, 0, false},
        {"zero", 0, 0, 0, 0, 20, 1, 0, true},
        {"negative", 0, 0, 0, -500, 20, 1, 0, true},
        {"the last move of a period: its own lag", 40, 39, 0, 300, 100, 75, 37, false},
        {"early in a period: the period's lag", 40, 0, 0, 20000, 200, 300, 500, false},
        {"a lag longer than the clock", 0, 0, 0, 3000, 5000, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockSettings clock;
        SearchLimits limits;
        clock.setLevel(c.moves, 60000, c.increment, limits);
        clock.setClock(c.clock, limits);
        clock.lagReserve = c.lag;
        clock.computeTimeLimit(c.movesPlayed, limits.timeLimit);
        EXPECT_EQ(limits.timeLimit, c.timeLimit);
        EXPECT_EQ(clock.answersAtOnce(), c.atOnce);
        const int32_t grant = clock.grantExtraTime(c.movesPlayed, limits.timeLimit);
        EXPECT_EQ(grant, c.grant);
        // Nothing planned reaches this move's lag and the margin.
        if (c.clock > 0) {
            EXPECT_LE(int64_t(limits.timeLimit) + grant, std::max<int64_t>(c.clock - 50 - c.lag, 1));
        }
    }
}

// Sudden death never counts on the game ending: a game of 200 moves, each
// losing 100 ms outside the search and each search spending its limit and
// its extra grant in full, never runs the clock out where the lag leaves
// room for it (the lag alone takes 20 s); a 20 s clock lasts nearly all the
// 200 moves the lag allows. The GUI reports the clock in centiseconds.
TEST(ClockSettings, SuddenDeathLastsTheLongGame) {
    struct Case {
        int64_t clock;     // milliseconds for the game
        int32_t lag;       // lost every move, and measured so
        int32_t reserved;  // the measured lag and Move Overhead
        int lasts;         // moves the clock must last
    };
    const Case cases[] = {
        {30000, 100, 110, 200}, {60000, 100, 110, 200}, {300000, 100, 110, 200},
        {20000, 100, 110, 190}, {20000, 20, 30, 200},   {20000, 0, 10, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clock) + " ms, lag " + std::to_string(c.lag));
        ClockSettings clock;
        SearchLimits limits;
        clock.setLevel(0, c.clock, 0, limits);
        int64_t left = c.clock;
        int64_t thought = 0;
        for (int move = 0; move < c.lasts; ++move) {
            ASSERT_GT(left, 0) << "flag at move " << move + 1;
            clock.setTime(int(left / 10), limits);
            clock.lagReserve = c.reserved;
            clock.timeExtended = 0;
            clock.computeTimeLimit(move, limits.timeLimit);
            ASSERT_GE(limits.timeLimit, 1);
            const int64_t spent = limits.timeLimit + clock.grantExtraTime(move, limits.timeLimit);
            thought += spent;
            left -= spent + c.lag;
        }
        EXPECT_GT(left, 0);
        // A clock the lag leaves room for is still spent on thinking.
        if (c.clock >= 60000) {
            EXPECT_GT(thought, c.clock / 2);
        }
    }
}

TEST(ClockSettings, NoExtraTimeWithoutAClock) {
    SearchLimits limits;
    ClockSettings fixedTime;
    fixedTime.setMoveTime(5, limits);
    EXPECT_EQ(fixedTime.grantExtraTime(1, limits.timeLimit), 0);
    ClockSettings unknown;
    EXPECT_EQ(unknown.grantExtraTime(1, 0), 0);
    ClockSettings nearlyOut;
    nearlyOut.remainingTime = 30;
    EXPECT_EQ(nearlyOut.grantExtraTime(1, 0), 0);
}

namespace {

// Applies a GUI's clock commands in order, "new" included, and gives the
// limits of the next search.
SearchLimits limitsAfter(ClockSettings& clock, const std::vector<std::pair<std::string, int>>& commands) {
    SearchLimits limits;
    for (const auto& [word, n] : commands) {
        if (word == "time") clock.setTime(n, limits);
        if (word == "level") clock.setLevel(n, 0, 0, limits);
        if (word == "st") clock.setMoveTime(n, limits);
        if (word == "sd") clock.setDepth(n, limits);
        if (word == "new") clock.clearDepth(limits);
    }
    clock.computeTimeLimit(0, limits.timeLimit);
    return limits;
}

}  // namespace

TEST(ClockSettings, FixedDepthAndTimeLimitTheSearchTogether) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> commands;
        int32_t timeLimit;
        int32_t maxDepth;
    };
    const Case cases[] = {
        // xboard's fixed time: "st" once, then the clock before every move.
        {"st, then its clock", {{"st", 1}, {"time", 100}}, 950, 32},
        {"st on a larger clock", {{"st", 1}, {"time", 100000}}, 1000, 32},
        {"st on a nearly empty clock", {{"st", 5}, {"time", 1}}, 1, 32},
        {"st 0", {{"st", 0}}, 100, 32},
        {"level ends st", {{"st", 1}, {"level", 40}, {"time", 3000}}, 30000 / 43, 32},
        {"another st", {{"st", 1}, {"st", 3}, {"time", 100000}}, 3000, 32},
        // xboard's fixed depth: "sd" once, "level" and "time" as usual.
        {"sd, level, time", {{"sd", 6}, {"level", 40}, {"time", 30000}}, 300000 / 43, 6},
        {"level, sd, time", {{"level", 40}, {"sd", 6}, {"time", 30000}}, 300000 / 43, 6},
        {"sd with st", {{"sd", 6}, {"st", 2}, {"time", 200}}, 1900, 6},
        {"st with sd", {{"st", 2}, {"sd", 6}}, 2000, 6},
        {"sd alone", {{"sd", 6}}, -1, 6},
        {"sd 1", {{"sd", 1}}, -1, 1},
        {"sd 0 is the shallowest", {{"sd", 0}}, -1, 1},
        {"sd above 32 is the deepest", {{"sd", 3}, {"sd", 100}}, -1, 32},
        {"sd above 32 with a clock", {{"sd", 40}, {"time", 30000}}, 10000, 32},
        {"another sd", {{"sd", 6}, {"sd", 4}, {"time", 30000}}, 10000, 4},
        {"new ends sd", {{"sd", 6}, {"time", 30000}, {"new", 0}, {"time", 30000}}, 10000, 32},
        {"new without sd", {{"new", 0}}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockSettings clock;
        SearchLimits limits = limitsAfter(clock, c.commands);
        EXPECT_EQ(limits.timeLimit, c.timeLimit);
        EXPECT_EQ(limits.maxDepth, c.maxDepth);
    }
    ClockSettings clock;
    limitsAfter(clock, {{"sd", 1}, {"st", 0}, {"time", 5}});
    EXPECT_EQ(clock.fixedDepth, 1);
    EXPECT_EQ(clock.fixedMoveTime, 100);
    EXPECT_EQ(clock.remainingTime, 50);
}

// A "level" without a "time" after it still limits the next search: its
// base is the clock, or, without a base, the increment, or 0.1 s. Whatever
// "level", "st" or "new" came before, the move needs no more than its
// increment and a second.
TEST(ClockSettings, ALevelWithoutTimeLimitsTheSearch) {
    struct Level {
        int moves;
        int64_t base, increment;  // milliseconds
    };
    struct Case {
        const char* name;
        std::vector<Level> before;  // earlier "level" lines
        bool moveTimeBefore;        // "st 1" came before
        bool newBefore;             // "new" came before the last level
        Level level;
        int32_t timeLimit;
    };
    const Case cases[] = {
        {"level 0 0 0", {}, false, false, {0, 0, 0}, 100 / 30},
        {"level 1 0 0", {}, false, false, {1, 0, 0}, 100 / 4},
        {"level 40 0 0", {}, false, false, {40, 0, 0}, 100 / 43},
        {"level 0 0 0.5", {}, false, false, {0, 0, 500}, 500 / 30 + 375},
        {"level 0 0 10", {}, false, false, {0, 0, 10000}, 10000 / 30 + 7500},
        {"a minute, new, then no base", {{0, 60000, 0}}, false, true, {0, 0, 0}, 100 / 30},
        {"st, then no base", {}, true, false, {0, 0, 0}, 100 / 30},
        {"a base after no base", {{0, 0, 0}}, false, false, {0, 60000, 0}, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockSettings clock;
        SearchLimits limits;
        if (c.moveTimeBefore) clock.setMoveTime(1, limits);
        for (const Level& level : c.before) {
            clock.setLevel(level.moves, level.base, level.increment, limits);
            clock.computeTimeLimit(0, limits.timeLimit);
        }
        if (c.newBefore) clock.clearDepth(limits);
        clock.setLevel(c.level.moves, c.level.base, c.level.increment, limits);
        clock.computeTimeLimit(0, limits.timeLimit);
        EXPECT_EQ(limits.timeLimit, c.timeLimit);
        EXPECT_GT(limits.timeLimit, 0);
        if (c.level.base == 0) {
            EXPECT_LE(int64_t(limits.timeLimit) + clock.grantExtraTime(0, limits.timeLimit),
                      c.level.increment + 1000);
        }
        EXPECT_FALSE(clock.answersAtOnce());
    }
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
    SearchLimits limits;
    clock.setTime(INT_MAX, limits);
    EXPECT_EQ(clock.remainingTime, INT32_MAX);
    clock.setTime(INT_MIN, limits);
    EXPECT_EQ(clock.remainingTime, 1);
    EXPECT_TRUE(clock.answersAtOnce());
    clock.setMoveTime(INT_MAX, limits);
    EXPECT_EQ(clock.fixedMoveTime, INT32_MAX);
    EXPECT_EQ(limits.timeLimit, INT32_MAX);
    clock.setMoveTime(INT_MIN, limits);
    EXPECT_EQ(clock.fixedMoveTime, 100);

    ClockSettings level;
    level.setLevel(INT_MAX, INT64_MAX, INT64_MAX, limits);
    level.setTime(INT_MAX, limits);
    for (int played : {0, 1, INT_MAX}) {
        level.computeTimeLimit(played, limits.timeLimit);
        EXPECT_GE(limits.timeLimit, 0);
        level.timeExtended = 0;
        EXPECT_GE(level.grantExtraTime(played, limits.timeLimit), 0);
    }
}

TEST(ClockSettings, PeriodMovesCountAsXboardCountsThem) {
    struct Case {
        const char* name;
        int historyCount;
        int sideToMove;  // 1 White, 0 Black
        int played;
    };
    const Case cases[] = {
        {"White began, White's first move", 0, 1, 0},
        {"White began, White's 40th move", 78, 1, 39},
        {"White began, Black's first move", 1, 0, 0},
        {"White began, Black's 40th move", 79, 0, 39},
        // The move before the set-up counts for White.
        {"Black began, White's first move", 1, 1, 1},
        {"Black began, White's 39th move ends a period of 40", 77, 1, 39},
        {"Black began, Black's first move", 0, 0, 0},
        {"Black began, Black's 40th move", 78, 0, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(periodMovesPlayed(c.historyCount, c.sideToMove), c.played);
    }
}
