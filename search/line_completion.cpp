#include "search/line_completion.h"

namespace morvane {

namespace {

// One earlier occurrence is enough, or cycling table moves would fill the line up to limit.
bool isRepetition(const Board& board) {
    for (int i = board.historyCount - 1; i >= 0; --i) {
        const UndoInfo& entry = board.history[i];
        if (entry.hashBefore == board.hashKey) return true;
        if (entry.irreversible) break;
    }
    return false;
}

bool playLegal(Board& board, Move move) {
    // A move's legality is tested again on this board, whatever it says.
    move.flags &= uint16_t(~MoveFlagLegal);
    if (!board.isPseudoLegal(move)) return false;
    if (board.makeMove(move)) return true;
    // makeMove leaves even a refused move to be taken back.
    board.unmakeMove();
    return false;
}

}  // namespace

int completeLine(Board& board, const MainHash& table, Move* line, int length, int limit) {
    const int base = board.historyCount;
    int kept = 0;
    while (kept < length && playLegal(board, line[kept])) ++kept;
    // A line that breaks ends before its first move not legal where it
    // stands: what follows belongs to another branch.
    if (kept < length) {
        length = kept;
    } else {
        while (length < limit) {
            const HashItem item = table.load(board.hashKey);
            if (item.key != board.hashKey || !isPackedMove(item.bestMove)) break;
            Move move;
            board.decodePackedMove(move, item.bestMove);
            if (move.isEmpty() || !playLegal(board, move)) break;
            if (isRepetition(board)) break;
            line[length++] = move;
        }
    }
    while (board.historyCount > base) board.unmakeMove();
    return length;
}

}  // namespace morvane
