// Captures for the quiescence search: captures of pieces worth taking, every
// capture that promotes, and pawn pushes that promote to a queen. Losing
// captures are dropped when they come up for selection.
#pragma once

#include "board/board.h"
#include "movegen/move_list.h"

namespace morvane {

class CapsGenerator {
  public:
    // minVictimType: the cheapest PieceType worth taking (1 takes every
    // piece); above 5 the list is empty. ply is not used.
    CapsGenerator(Board& board, int minVictimType, int ply);
    CapsGenerator(const CapsGenerator&) = delete;
    CapsGenerator& operator=(const CapsGenerator&) = delete;

    // Best remaining move that does not lose material, or the terminator.
    Move& nextMove();
    void addCapture(int from, int to, int captured, int promotion);

    Board& board;
    int minVictimType;
    // Not value-initialised: a generator is built at every node and fills
    // only the slots up to its terminator.
    union {
        Move moves[MoveListSize];
    };
    int count = 0;

  private:
    void generate();
    void addTargets(int from, uint64_t targets);
};

}  // namespace morvane
