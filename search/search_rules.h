// Small facts about positions and moves shared by the node and quiescence
// searches.
#pragma once

#include "board/board.h"
#include "movegen/move_history.h"

namespace morvane {

constexpr bool isDrawState(int state) { return state >= Stalemate && state <= DrawFiftyMoves; }

inline bool isQuiet(const Move& move) { return move.captured < 0 && move.promotion == 0; }

// After a quiet move was searched: did it cut the node off or not.
inline void countCutoff(MoveHistory& history, const Move& move, bool cutoff) {
    MoveHistoryEntry& entry = history.at(move.from, move.to);
    if (cutoff)
        ++entry.cutoffs;
    else
        ++entry.noCutoffs;
}

inline bool isInCheck(const Board& board) { return board.state == Check; }

inline const UndoInfo* lastEntry(const Board& board) {
    return board.historyCount > 0 ? &board.history[board.historyCount - 1] : nullptr;
}

// The game ends at a node without legal moves; states already final stay.
inline void markGameEnd(Board& board) {
    if (board.state == Check)
        board.state = Checkmate;
    else if (board.state == Normal || board.state == Castled)
        board.state = Stalemate;
}

// One reply, or a double check whose first reply takes neither checker.
template <typename Generator>
int escapeExtension(const Board& board, const Generator& generator) {
    const UndoInfo* last = lastEntry(board);
    if (!last || generator.count < 1) return 0;
    if (generator.count == 1) return 1;
    const Move& first = generator.moves[0];
    if (last->newCheckCount == 2 && first.captured != last->newCheckers[0] &&
        first.captured != last->newCheckers[1])
        return 1;
    return 0;
}

}  // namespace morvane
