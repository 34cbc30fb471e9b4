// The legal replies to a check, each proved legal before it is listed and
// marked MoveFlagLegal so that makeMove can trust it. Handed out in list
// order: the hash move, captures of the checker, interpositions, king moves.
// The king moves, last, are often never reached: the list holds at least
// two moves, or all there are, once built (the extensions look at that
// much), and the rest of the king moves are listed when nextMove reaches
// them or listAll is called.
#pragma once

#include "board/board.h"
#include "movegen/move_list.h"

namespace morvane {

class EscapeGenerator {
  public:
    // depth, ply is not used.
    EscapeGenerator(const Move& hashMove, Board& board, int depth, int ply);
    EscapeGenerator(const EscapeGenerator&) = delete;
    EscapeGenerator& operator=(const EscapeGenerator&) = delete;

    Move& nextMove();
    // Lists the king moves still waiting: moves and count then hold them all.
    void listAll();
    // Legality of a move of the side to move, which must be in check. Inline
    // for the king's moves, most of those tried.
    bool isLegalEscape(const Move& move) const {
        if (codeType(board.squares[move.from]) == King)
            return !board.isAttacked(opposite(board.sideToMove), move.to);
        return isLegalOtherEscape(move);
    }

    Board& board;
    Move hashMove;
    int cursor = 0;
    // Not value-initialised: a generator is built at every node and fills
    // only the slots up to its terminator.
    union {
        Move moves[MoveListSize];
    };
    int count = 0;

  private:
    // The index in the king's target list of the next king move to list;
    // KingTargetsDone when every one is listed.
    static constexpr int KingTargetsDone = int(sizeof AttackTables::kingTargets[0]);
    int nextKingTarget = 0;

    bool isLegalOtherEscape(const Move& move) const;
    void generateEscapes();
    void addKingEscapes(int countWanted);
    bool offer(int from, int to, int captured, int promotion);
    void offerWithPromotions(int from, int to, int captured);
};

}  // namespace morvane
