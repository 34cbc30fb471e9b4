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

}  // namespace

void ClockSettings::setTime(int centiseconds, int32_t& maxDepth) {
    fixedDepth = -1;
    remainingTime = std::max(scaled(centiseconds, 10), 100);
    fixedMoveTime = -1;
    maxDepth = DeepestSearch;
}

void ClockSettings::setLevel(int moves, int32_t& maxDepth) {
    fixedDepth = -1;
    movesPerPeriod = moves;
    fixedMoveTime = -1;
    maxDepth = DeepestSearch;
}

void ClockSettings::setMoveTime(int seconds, int32_t& timeLimit, int32_t& maxDepth) {
    fixedDepth = -1;
    remainingTime = 0;
    movesPerPeriod = 0;
    fixedMoveTime = std::max(scaled(seconds, 1000), 100);
    timeLimit = fixedMoveTime;
    limitDepth(maxDepth, DeepestSearch);
}

void ClockSettings::setDepth(int plies, int32_t& timeLimit, int32_t& maxDepth) {
    remainingTime = 0;
    movesPerPeriod = 0;
    fixedMoveTime = -1;
    fixedDepth = std::max(plies, 2);
    limitDepth(maxDepth, fixedDepth);
    timeLimit = fixedMoveTime;
}

int32_t ClockSettings::movesLeft(int fullmoveNumber) const {
    // From movesPerPeriod at the first move of a period down to 1 at its last.
    int64_t played = (static_cast<int64_t>(fullmoveNumber) - 1) % movesPerPeriod;
    return static_cast<int32_t>(movesPerPeriod - played);
}

void ClockSettings::computeTimeLimit(int fullmoveNumber, int32_t& timeLimit) const {
    if (fixedDepth > 0) {
        timeLimit = -1;
        return;
    }
    if (fixedMoveTime > 0) {
        timeLimit = fixedMoveTime;
        return;
    }
    if (movesPerPeriod <= 0) {
        if (remainingTime > 0) timeLimit = remainingTime / 40;
        return;
    }
    if (remainingTime <= 0) return;
    const int64_t share = remainingTime / (static_cast<int64_t>(movesLeft(fullmoveNumber)) + 3);
    // A share below a millisecond must still limit: 0 would mean no limit.
    timeLimit = static_cast<int32_t>(std::max<int64_t>(share, 1));
}

int32_t ClockSettings::grantExtraTime(int fullmoveNumber, int32_t timeLimit) {
    if (fixedMoveTime > 0) return 0;
    if (remainingTime <= 0 || timeExtended) return 0;
    timeExtended = 1;

    int32_t grant = 0;
    if (movesPerPeriod <= 0) {
        grant = remainingTime > 30 ? remainingTime / 40 : 0;
    } else {
        int32_t left = movesLeft(fullmoveNumber);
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
