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

int32_t clamped(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Time a move with a fixed time per move leaves on the clock: the GUI's
// own reading of the clock must never find it spent.
int32_t clockReserve(int32_t remainingTime) { return std::max(remainingTime / 20, 20); }

// How a clock is spent. A period of N moves: the clock over the moves left
// plus 3, so that its end still finds a reserve. Sudden death: the clock
// over SuddenDeathMoves at every move, which leaves a small reserve after
// the usual 40 to 80 moves. With an increment, three quarters of it on top:
// the clock then settles where a move spends a little more than the
// increment brings, instead of running down to the margin. No plan, the
// extra grant included, ever reaches the last MoveOverhead of the clock,
// kept for the reply's way through the pipes and the GUI and the overrun
// of the last poll, on a busy machine.
constexpr int64_t SuddenDeathMoves = 30;
constexpr int64_t MoveOverhead = 50;

int64_t incrementShare(int32_t increment) { return static_cast<int64_t>(increment) * 3 / 4; }

}  // namespace

int64_t ClockSettings::depthInForce() const {
    return fixedDepth >= 1 && fixedDepth <= DeepestSearch ? fixedDepth : DeepestSearch;
}

void ClockSettings::setTime(int centiseconds, int32_t& maxDepth) {
    remainingTime = std::max(scaled(centiseconds, 10), 100);
    limitDepth(maxDepth, depthInForce());
}

void ClockSettings::setLevel(int moves, int64_t baseMilliseconds, int64_t incrementMilliseconds,
                             int32_t& maxDepth) {
    movesPerPeriod = moves;
    increment = clamped(std::max<int64_t>(incrementMilliseconds, 0));
    if (baseMilliseconds > 0) remainingTime = std::max(clamped(baseMilliseconds), 100);
    fixedMoveTime = -1;
    limitDepth(maxDepth, depthInForce());
}

void ClockSettings::setMoveTime(int seconds, int32_t& timeLimit, int32_t& maxDepth) {
    remainingTime = 0;
    movesPerPeriod = 0;
    increment = 0;
    fixedMoveTime = std::max(scaled(seconds, 1000), 100);
    timeLimit = fixedMoveTime;
    limitDepth(maxDepth, depthInForce());
}

void ClockSettings::setDepth(int plies, int32_t& timeLimit, int32_t& maxDepth) {
    // Any depth from one ply; beyond the deepest, the deepest.
    fixedDepth = std::clamp(plies, 1, DeepestSearch);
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

int64_t ClockSettings::plannedShare(int movesPlayed) const {
    const int64_t moves = movesPerPeriod > 0 ? static_cast<int64_t>(movesLeft(movesPlayed)) + 3 : SuddenDeathMoves;
    return remainingTime / moves + incrementShare(increment);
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
    // A share below a millisecond must still limit: 0 would mean no limit.
    const int64_t payable = std::max<int64_t>(remainingTime - MoveOverhead, 1);
    timeLimit = static_cast<int32_t>(std::clamp<int64_t>(plannedShare(movesPlayed), 1, payable));
}

int32_t ClockSettings::grantExtraTime(int movesPlayed, int32_t timeLimit) {
    if (fixedMoveTime > 0) return 0;
    if (remainingTime <= 0 || timeExtended) return 0;
    timeExtended = 1;

    int64_t grant = 0;
    if (movesPerPeriod <= 0) {
        grant = plannedShare(movesPlayed);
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
        grant += incrementShare(increment);
    }
    // With one move per period the share is the whole clock: keep a quarter.
    const int64_t ceiling =
        std::min<int64_t>(static_cast<int64_t>(remainingTime) * 3 / 4, remainingTime - MoveOverhead);
    const int64_t room = ceiling - std::max(timeLimit, 0);
    return static_cast<int32_t>(std::clamp<int64_t>(grant, 0, std::max<int64_t>(room, 0)));
}

}  // namespace morvane
