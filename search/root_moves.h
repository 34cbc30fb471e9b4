// Which root moves a search looks at and how many lines it finds: the
// moves the GUI left out ("searchmoves", "exclude"), for the position they
// were chosen in, and the number of best lines to report.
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

struct RootChoice {
    // The GUI's: changed between searches or, during an analysis, with a
    // request that starts the search again.
    RootMoveSet excluded;
    // The position the exclusions belong to: any other empties them.
    uint64_t positionKey = 0;
    int32_t lines = 1;  // MultiPV: 1 to MaxLines
    // The search's own: the first moves of the lines found so far in this
    // iteration.
    RootMoveSet lineMoves;
    // The lines of the last iteration that found more than one, best first:
    // their first moves and scores, for a weaker level's choice.
    Move lineFirstMoves[MaxLines];
    int16_t lineScores[MaxLines] = {};
    int32_t lineCount = 0;

    bool narrowed() const { return excluded.count > 0 || lineMoves.count > 0; }
    bool excludes(const Move& move) const {
        return narrowed() && (excluded.holds(move) || lineMoves.holds(move));
    }
};

}  // namespace morvane
