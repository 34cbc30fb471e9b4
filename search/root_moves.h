// Which root moves a search looks at and the lines it finds: the moves the
// GUI left out ("searchmoves", "exclude") as it asked, as the search sees
// them, and the best lines found.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace morvane {

constexpr int MaxLines = 64;

struct RootMoveSet {
    static constexpr int Capacity = 256;
    Move moves[Capacity];
    int count = 0;

    bool holds(const Move& move) const {
        for (int i = 0; i < count; ++i)
            if (moves[i].sameAs(move)) return true;
        return false;
    }
    void add(const Move& move) {
        if (count < Capacity && !holds(move)) moves[count++] = move;
    }
    void remove(const Move& move) {
        for (int i = 0; i < count; ++i)
            if (moves[i].sameAs(move)) {
                moves[i] = moves[--count];
                return;
            }
    }
};

// The GUI's part of a search's request: the root moves it left out, for
// the position they were chosen in (any other empties them).
struct RootMoveRequest {
    RootMoveSet excluded;
    uint64_t positionKey = 0;

    // The moves left out in the position of key: none when chosen in another.
    const RootMoveSet& excludedAt(uint64_t key) const {
        static const RootMoveSet none;
        return positionKey == key ? excluded : none;
    }
};

// The lines of the last iteration that found more than one, best first:
// their first moves and scores, for a weaker level's choice.
struct RootLines {
    Move firstMoves[MaxLines];
    int16_t scores[MaxLines] = {};
    int32_t count = 0;
};

// A search's own view of the root: the moves the request leaves out, the
// moves that lose what the endgame tables say the position holds (set at
// the search's start), and the first moves of the lines found so far in
// this iteration.
struct RootChoice {
    RootMoveSet excluded;
    RootMoveSet tableLeftOut;
    RootMoveSet lineMoves;

    bool narrowed() const { return excluded.count > 0 || tableLeftOut.count > 0 || lineMoves.count > 0; }
    bool excludes(const Move& move) const {
        return narrowed() && (excluded.holds(move) || tableLeftOut.holds(move) || lineMoves.holds(move));
    }
};

}  // namespace morvane
