// Checking moves for the quiescence search once its captures are exhausted:
// direct and discovered checks, castlings whose rook checks, checking
// promotions, and checking captures too cheap for the node's captures list.
#pragma once

#include "board/board.h"
#include "movegen/move_list.h"

namespace morvane {

class MoveHistory;
class CapsGenerator;

class ChecksGenerator {
  public:
    // capsList may be null; minVictimType is the value the node gave its
    // CapsGenerator; quiet checks are ordered by the history. ply is not used.
    ChecksGenerator(const CapsGenerator* capsList, Board& board, int ply, const MoveHistory& history,
                    int minVictimType);
    ChecksGenerator(const ChecksGenerator&) = delete;
    ChecksGenerator& operator=(const ChecksGenerator&) = delete;

    Move& nextMove();
    // Appends the move unless capsList already holds the capture.
    void addCheck(int from, int to, int captured, int promotion, bool discovered);

    Board& board;
    const MoveHistory& history;
    const CapsGenerator* capsList;
    int minVictimType;
    // Not value-initialised: a generator is built at every node and fills
    // only the slots up to its terminator.
    union {
        Move moves[MoveListSize];
    };
    int count = 0;

  private:
    void generate();
    uint64_t discovererSquares() const;
    bool admitsVictim(int square) const;
    void addIfVictimAdmitted(int from, int to, bool discovered);
    void addSliderMoves(int from, int type, bool discovered);
    void addPawnChecks(int from, bool discovered);
    void addCastlingChecks(int king, bool discovered);
    void addCastlingChecks960(int king, bool discovered);
};

}  // namespace morvane
