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

int32_t clamped(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Time a move with a fixed time per move leaves on the clock: the GUI's
// own reading of the clock must never find it spent.
int32_t clockReserve(int32_t remainingTime) { return std::max(remainingTime / 20, 20); }

// How a clock is spent. A period of N moves: the clock over the moves left
// plus 3, so that its end still finds a reserve. Sudden death: the clock
// over SuddenDeathMoves at every move, which leaves a small reserve after
// the usual 40 to 80 moves. With an increment, three quarters of it on top:
// the clock then settles where a move spends a little more than the
// increment brings, instead of running down to the margin.
//
// The end of the clock: every move also loses the lag (the pipes, the GUI,
// the scheduler: measured, plus the user's Move Overhead), which no search
// can save. A move is never planned more than the clock can pay once the
// lag of every move still to come in the period is set aside: in sudden
// death with an increment the next SuddenDeathMoves; without one nothing
// comes back, and no move number says the game is nearly over: at every
// move the lag of SuddenDeathLagMoves more moves is kept, however long the
// game has gone on. Once only that is left every move gets the least a
// search can take, and the clock lasts as many more moves as it can: behind
// a slow pipe the lag alone can take most of a short clock.
// No plan, the extra grant included, ever reaches the last ClockMargin of
// the clock and this move's lag.
constexpr int64_t SuddenDeathMoves = 30;
constexpr int64_t SuddenDeathLagMoves = 200;
constexpr int64_t ClockMargin = 50;

int64_t incrementShare(int32_t increment) { return static_cast<int64_t>(increment) * 3 / 4; }

}  // namespace

int64_t ClockSettings::depthInForce() const {
    return fixedDepth >= 1 && fixedDepth <= DeepestSearch ? fixedDepth : DeepestSearch;
}

void ClockSettings::setTime(int centiseconds, SearchLimits& limits) {
    setClock(static_cast<int64_t>(centiseconds) * 10, limits);
}

void ClockSettings::setClock(int64_t milliseconds, SearchLimits& limits) {
    // The reading as it is: a clock of a few milliseconds plans a few, and
    // one at 0 or below is known, only spent.
    clockSpent = milliseconds <= 0;
    remainingTime = std::max(clamped(milliseconds), 1);
    limits.limitDepth(depthInForce());
}

void ClockSettings::setLevel(int moves, int64_t baseMilliseconds, int64_t incrementMilliseconds,
                             SearchLimits& limits) {
    movesPerPeriod = moves;
    increment = clamped(std::max<int64_t>(incrementMilliseconds, 0));
    // The base is the clock until a "time" comes, whatever came before.
    // Without one the clock holds what the first move gets: its increment,
    // or the shortest clock there is.
    const int64_t start = baseMilliseconds > 0 ? baseMilliseconds : increment;
    remainingTime = std::max(clamped(start), 100);
    clockSpent = false;
    fixedMoveTime = -1;
    limits.limitDepth(depthInForce());
}

void ClockSettings::setMoveTime(int seconds, SearchLimits& limits) {
    remainingTime = 0;
    clockSpent = false;
    movesPerPeriod = 0;
    increment = 0;
    fixedMoveTime = std::max(scaled(seconds, 1000), 100);
    limits.timeLimit = fixedMoveTime;
    limits.limitDepth(depthInForce());
}

void ClockSettings::setDepth(int plies, SearchLimits& limits) {
    // Any depth from one ply; beyond the deepest, the deepest.
    fixedDepth = std::clamp(plies, 1, DeepestSearch);
    limits.limitDepth(fixedDepth);
    // Alone, a fixed depth searches without a time limit.
    if (fixedMoveTime <= 0 && remainingTime <= 0) limits.timeLimit = -1;
}

void ClockSettings::clearDepth(SearchLimits& limits) {
    if (fixedDepth < 0) return;
    fixedDepth = -1;
    limits.limitDepth(DeepestSearch);
}

int32_t ClockSettings::movesLeft(int movesPlayed) const {
    // From movesPerPeriod at the first move of a period down to 1 at its last.
    int64_t played = std::max<int64_t>(movesPlayed, 0) % movesPerPeriod;
    return static_cast<int32_t>(movesPerPeriod - played);
}

int64_t ClockSettings::movesToCome(int movesPlayed) const {
    return movesPerPeriod > 0 ? static_cast<int64_t>(movesLeft(movesPlayed)) : SuddenDeathMoves;
}

int64_t ClockSettings::lagMoves(int movesPlayed) const {
    if (movesPerPeriod > 0) return movesLeft(movesPlayed);
    if (increment > 0) return SuddenDeathMoves;
    return SuddenDeathLagMoves;
}

int64_t ClockSettings::affordableShare(int movesPlayed) const {
    // The clock less the lag of the moves to come, over those moves; each
    // move earns its increment back. Never below the plan when nothing lags.
    const int64_t reserved = std::max(lagReserve, 0) * lagMoves(movesPlayed);
    return (remainingTime - reserved) / movesToCome(movesPlayed) + increment;
}

int64_t ClockSettings::plannedShare(int movesPlayed) const {
    const int64_t moves =
        movesPerPeriod > 0 ? static_cast<int64_t>(movesLeft(movesPlayed)) + 3 : SuddenDeathMoves;
    return remainingTime / moves + incrementShare(increment);
}

void ClockSettings::computeTimeLimit(int movesPlayed, int32_t& timeLimit) const {
    if (fixedMoveTime > 0) {
        timeLimit = fixedMoveTime;
        if (remainingTime > 0)
            timeLimit = std::min<int64_t>(
                timeLimit,
                std::max<int64_t>(
                    int64_t(remainingTime) - clockReserve(remainingTime) - std::max(lagReserve, 0), 1));
        return;
    }
    if (remainingTime <= 0) {
        if (fixedDepth > 0) timeLimit = -1;
        return;
    }
    // A share below a millisecond must still limit: 0 would mean no limit.
    // At the end of the clock that is all a move gets: one ply, or the
    // best move known when even that takes longer.
    const int64_t payable =
        std::max<int64_t>(int64_t(remainingTime) - ClockMargin - std::max(lagReserve, 0), 1);
    const int64_t plan = std::min(plannedShare(movesPlayed), affordableShare(movesPlayed));
    timeLimit = static_cast<int32_t>(std::clamp<int64_t>(plan, 1, payable));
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
    // With one move per period the share is the whole clock: keep a quarter,
    // and the lag of the moves to come.
    const int64_t lag = std::max(lagReserve, 0);
    const int64_t ceiling = std::min<int64_t>(static_cast<int64_t>(remainingTime) * 3 / 4,
                                              remainingTime - ClockMargin - lag * lagMoves(movesPlayed));
    const int64_t room = ceiling - std::max(timeLimit, 0);
    return static_cast<int32_t>(std::clamp<int64_t>(grant, 0, std::max<int64_t>(room, 0)));
}

}  // namespace morvane
