// What the GUI says about time ("time", "level", "st", "sd") and how it
// becomes the engine's two search limits: milliseconds and plies.
#pragma once

#include <cstdint>

#include "search/search_limits.h"

namespace morvane {

// The moves the side to move has made since the set-up, counted as xboard
// counts them for its time controls: in a game set up with Black to move,
// White's moves count from one, as if White had made the move before it.
inline int periodMovesPlayed(int historyCount, int sideToMove) {
    const bool blackBegan = (sideToMove == 0) != (historyCount % 2 == 1);
    return (historyCount + (blackBegan ? 1 : 0)) / 2;
}

struct ClockSettings {
    int32_t movesPerPeriod = 0;  // 0 or less: the whole game is one period
    int32_t increment = 0;       // milliseconds added after every move
    int32_t remainingTime = 0;   // milliseconds; 0 or less: unknown
    bool clockSpent = false;     // the GUI's last reading was 0 or less
    int32_t lagReserve = 0;      // milliseconds every move loses outside the search
    int32_t fixedDepth = -1;     // -1: none
    int32_t fixedMoveTime = 0;   // milliseconds; 0 or less: none
    int32_t timeExtended = 0;    // the one extension of this search is decided

    // The clock commands, each with the limits of the next search it writes
    // (the driver's, which it hands to each search). A fixed depth and
    // a time (per move or from the clock) limit the search together: "time"
    // only sets the clock, "st" holds until "level" or another "st", and
    // "sd" until another "sd" or "new". A period's base is the clock until
    // the first "time" says otherwise; a base of 0, the increment (or 0.1 s).
    void setTime(int centiseconds, SearchLimits& limits);
    void setClock(int64_t milliseconds, SearchLimits& limits);
    void setLevel(int moves, int64_t baseMilliseconds, int64_t incrementMilliseconds, SearchLimits& limits);
    void setMoveTime(int seconds, SearchLimits& limits);
    void setDepth(int plies, SearchLimits& limits);
    // "new": no fixed depth any more.
    void clearDepth(SearchLimits& limits);

    // The time limit of the next search; leaves timeLimit alone when the
    // settings say nothing. movesPlayed counts the moves the side to move
    // has made since the position was set: the time control counts from
    // there, whatever move number the position carries.
    void computeTimeLimit(int movesPlayed, int32_t& timeLimit) const;

    // A clock at 0 or below: the move goes out without a search.
    bool answersAtOnce() const { return clockSpent; }

    // The one extra grant a troubled search may get, in milliseconds. The
    // grant never lets the search use more than three quarters of the clock.
    int32_t grantExtraTime(int movesPlayed, int32_t timeLimit);

  private:
    int32_t movesLeft(int movesPlayed) const;
    // The moves the clock must still pay for: the rest of the period, or
    // the next SuddenDeathMoves.
    int64_t movesToCome(int movesPlayed) const;
    // The moves whose lag the clock must keep: the rest of the period, or
    // in sudden death more moves than it plans for, the same number at
    // every move: the game may always go on.
    int64_t lagMoves(int movesPlayed) const;
    // What the clock can pay for this move once the lag of every move to
    // come is set aside.
    int64_t affordableShare(int movesPlayed) const;
    // The clock's share for one move, before the caps.
    int64_t plannedShare(int movesPlayed) const;
    // The depth every search gets: the fixed depth, else the deepest.
    int64_t depthInForce() const;
};

}  // namespace morvane
