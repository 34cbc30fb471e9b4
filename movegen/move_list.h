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

// Ordering bands, compared unsigned: captures above promotions above the
// generators' own bands for hash and quiet moves.
constexpr int32_t CaptureBand = 10000000;
constexpr int32_t PromotionBand = 5000000;

// The most valuable victim first and, among equal victims, the cheapest
// attacker. Taking back on the square where the side's own last move landed
// gains half the victim.
constexpr int32_t captureScore(int victimType, int moverType, bool recapture) {
    const int victim = PieceValue[victimType];
    return CaptureBand + victim - PieceValue[moverType] + (recapture ? victim >> 1 : 0);
}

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
