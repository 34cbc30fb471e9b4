// The move-list conventions the staged generators share: the terminator that
// ends every list and the best-first pick.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "movegen/move_list.h"

namespace morvane {

inline void writeListEnd(Move* moves, int count) {
    Move& end = moves[count];
    end.from = -1;
    end.to = -1;
    end.captured = -1;
    end.promotion = 0;
    end.flags = 0;
    end.extra = 0;
    end.score = 0;
}

// Index of the unpicked move with the highest unsigned score; a tie goes to
// the later move, and the terminator's index when nothing is left.
inline int pickBest(const Move* moves, int count) {
    int best = count;
    uint32_t bestScore = uint32_t(moves[count].score);
    for (int i = 0; i < count; ++i) {
        if (moves[i].flags & MoveFlagPicked) continue;
        if (uint32_t(moves[i].score) >= bestScore) {
            best = i;
            bestScore = uint32_t(moves[i].score);
        }
    }
    return best;
}

// Writes a fresh list slot: the four identifying fields, no flags.
inline void setMove(Move& move, int from, int to, int captured, int promotion) {
    move.from = int8_t(from);
    move.to = int8_t(to);
    move.captured = int8_t(captured);
    move.promotion = int8_t(promotion);
    move.flags = 0;
    move.extra = 0;
    move.score = 0;
}

}  // namespace morvane
