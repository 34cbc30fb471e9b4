#include "movegen/perft.h"

#include "movegen/moves_generator.h"

namespace morvane {

// The order of the moves does not change a count, so the list is walked as
// generated; the last ply only counts accepted moves.
uint64_t perftCount(Board& board, int depth) {
    if (depth <= 0) return 1;
    MovesGenerator generator(board);
    uint64_t nodes = 0;
    for (int i = 0; i < generator.count; ++i) {
        if (board.makeMove(generator.moves[i])) nodes += depth <= 1 ? 1 : perftCount(board, depth - 1);
        board.unmakeMove();
    }
    return nodes;
}

uint64_t perftDivide(Board& board, int depth, const std::function<void(const Move&, uint64_t)>& onMove) {
    if (depth <= 0) return 1;
    MovesGenerator generator(board);
    uint64_t total = 0;
    for (;;) {
        Move& move = generator.nextMove();
        if (move.to < 0) break;
        if (board.makeMove(move)) {
            const uint64_t nodes = perftCount(board, depth - 1);
            onMove(move, nodes);
            total += nodes;
        }
        board.unmakeMove();
    }
    return total;
}

}  // namespace morvane
