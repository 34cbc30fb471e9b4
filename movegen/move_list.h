// The pieces every move generator shares: the fixed list with its
// terminator, and the selection rule that hands out the best move first.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace morvane {

constexpr int MoveListSize = 256;
// One slot stays free for the terminator. Generators stop appending at this
// bound, so even a set-up position with many queens never writes past the list.
constexpr int MaxListedMoves = MoveListSize - 1;

inline void writeTerminator(Move* moves, int count) { moves[count] = Move{}; }

// The unpicked move with the highest score, compared unsigned; ties go to the
// later move. Returns the terminator (at moves[count]) when none is left.
inline Move& selectBestMove(Move* moves, int count) {
    int best = count;
    uint32_t bestScore = uint32_t(moves[count].score);
    for (int i = 0; i < count; ++i) {
        // Which move wins is unpredictable: conditional moves, not branches.
        const uint32_t score = uint32_t(moves[i].score);
        const bool better = !(moves[i].flags & MoveFlagPicked) && score >= bestScore;
        best = better ? i : best;
        bestScore = better ? score : bestScore;
    }
    return moves[best];
}

}  // namespace morvane
