#include "driver/clock_settings.h"

#include <algorithm>
#include <climits>

namespace morvane {

namespace {

// Protocol numbers are scaled in 64 bits and clamped, so no input overflows.
int32_t scaled(int value, int64_t factor) {
    int64_t product = static_cast<int64_t>(value) * factor;
    return static_cast<int32_t>(std::clamp<int64_t>(product, INT32_MIN, INT32_MAX));
}

// Time a move with a fixed time per move leaves on the clock: the GUI's
// own reading of the clock must never find it spent.
int32_t clockReserve(int32_t remainingTime) { return std::max(remainingTime / 20, 20); }

}  // namespace

int64_t ClockSettings::depthInForce() const {
    return fixedDepth >= 1 && fixedDepth <= DeepestSearch ? fixedDepth : DeepestSearch;
}

void ClockSettings::setTime(int centiseconds, int32_t& maxDepth) {
    remainingTime = std::max(scaled(centiseconds, 10), 100);
    limitDepth(maxDepth, depthInForce());
}

void ClockSettings::setLevel(int moves, int32_t& maxDepth) {
    movesPerPeriod = moves;
    fixedMoveTime = -1;
    limitDepth(maxDepth, depthInForce());
}

void ClockSettings::setMoveTime(int seconds, int32_t& timeLimit, int32_t& maxDepth) {
    remainingTime = 0;
    movesPerPeriod = 0;
    fixedMoveTime = std::max(scaled(seconds, 1000), 100);
    timeLimit = fixedMoveTime;
    limitDepth(maxDepth, depthInForce());
}

void ClockSettings::setDepth(int plies, int32_t& timeLimit, int32_t& maxDepth) {
    fixedDepth = std::max(plies, 2);
    limitDepth(maxDepth, fixedDepth);
    // Alone, a fixed depth searches without a time limit.
    if (fixedMoveTime <= 0 && remainingTime <= 0) timeLimit = -1;
}

void ClockSettings::clearDepth(int32_t& maxDepth) {
    if (fixedDepth < 0) return;
    fixedDepth = -1;
    limitDepth(maxDepth, DeepestSearch);
}

int32_t ClockSettings::movesLeft(int movesPlayed) const {
    // From movesPerPeriod at the first move of a period down to 1 at its last.
    int64_t played = std::max<int64_t>(movesPlayed, 0) % movesPerPeriod;
    return static_cast<int32_t>(movesPerPeriod - played);
}

void ClockSettings::computeTimeLimit(int movesPlayed, int32_t& timeLimit) const {
    if (fixedMoveTime > 0) {
        timeLimit = fixedMoveTime;
        if (remainingTime > 0)
            timeLimit = std::min(timeLimit, std::max(remainingTime - clockReserve(remainingTime), 1));
        return;
    }
    if (remainingTime <= 0) {
        if (fixedDepth > 0) timeLimit = -1;
        return;
    }
    if (movesPerPeriod <= 0) {
        timeLimit = remainingTime / 40;
        return;
    }
    const int64_t share = remainingTime / (static_cast<int64_t>(movesLeft(movesPlayed)) + 3);
    // A share below a millisecond must still limit: 0 would mean no limit.
    timeLimit = static_cast<int32_t>(std::max<int64_t>(share, 1));
}

int32_t ClockSettings::grantExtraTime(int movesPlayed, int32_t timeLimit) {
    if (fixedMoveTime > 0) return 0;
    if (remainingTime <= 0 || timeExtended) return 0;
    timeExtended = 1;

    int32_t grant = 0;
    if (movesPerPeriod <= 0) {
        grant = remainingTime > 30 ? remainingTime / 40 : 0;
    } else {
        int32_t left = movesLeft(movesPlayed);
        int32_t share = remainingTime / left;
        int32_t m = movesPerPeriod;
        if (left > m / 2)
            grant = share;
        else if (left > m / 3)
            grant = share / 2;
        else if (left > m / 6)
            grant = share / 4;
        else
            grant = share / 8;
    }
    // With one move per period the share is the whole clock: keep a quarter.
    int64_t room = static_cast<int64_t>(remainingTime) * 3 / 4 - std::max(timeLimit, 0);
    return static_cast<int32_t>(std::clamp<int64_t>(grant, 0, std::max<int64_t>(room, 0)));
}

}  // namespace morvane
