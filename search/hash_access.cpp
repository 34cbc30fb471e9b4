// The worker's side of the table rules: the current position's key, and the
// hash-move tests that need the Board.
#include "search/search_rules.h"
#include "search/search_worker.h"

namespace morvane {

template <bool Shared>
int SearchWorker::probeMain(int depth, int ply, int alpha, int beta) {
    const int probe = probeMainItem<Shared>(mainHash, board.hashKey, depth, ply, alpha, beta);
    if (probe != ProbeFailHighCandidate) return probe;

    // Read once: another thread may write the item meanwhile.
    const HashItem item = mainHash.load<Shared>(board.hashKey);
    if (item.key != board.hashKey) return ProbeNoCutoff;
    const PackedMove packed = item.bestMove;
    if (!isPackedMove(packed)) return ProbeNoCutoff;
    Move move = NullMove;
    board.decodePackedMove(move, packed);
    if (move.isEmpty()) return ProbeNoCutoff;

    bool givesCheck = false;
    if (isQuiet(move)) {
        countNode();
        const bool made = board.makeMove(move);
        // A move into a draw only proves a fail high when a draw is enough;
        // a move into a repeated position proves nothing.
        const bool accepted = made && (isDrawState(board.state) ? beta <= 0 : board.repetitionPeak < 2);
        givesCheck = made && isInCheck(board);
        board.unmakeMove();
        if (!accepted) return ProbeNoCutoff;
    }
    updatePv(move, givesCheck, ply);
    return ProbeFailHigh;
}

template <bool Shared>
int SearchWorker::probeQuiesce(int depth, int ply, int alpha, int beta, int minVictimType, Move& hashMove) {
    const bool inCheck = isInCheck(board);
    PackedMove packed = NoPackedMove;
    const int probe =
        probeQuiesceItem<Shared>(quiesceHash, board.hashKey, depth, ply, alpha, beta, inCheck, packed);
    hashMove = NullMove;
    if (isPackedMove(packed)) board.decodePackedMove(hashMove, packed);
    if (probe != ProbeNoCutoff) return probe;

    const HashItem item = mainHash.load<Shared>(board.hashKey);
    if (hashMove.isEmpty() && item.key == board.hashKey && isPackedMove(item.bestMove)) {
        board.decodePackedMove(hashMove, item.bestMove);
        if (!inCheck && !hashMove.isEmpty()) {
            // Outside check only a capture worth the margin is tried first.
            const bool worthIt =
                hashMove.captured >= 0 &&
                board.pieces[opposite(board.sideToMove)][hashMove.captured].type >= minVictimType;
            if (!worthIt) hashMove = NullMove;
        }
    }
    return ProbeNoCutoff;
}

template int SearchWorker::probeMain<false>(int, int, int, int);
template int SearchWorker::probeMain<true>(int, int, int, int);
template int SearchWorker::probeQuiesce<false>(int, int, int, int, int, Move&);
template int SearchWorker::probeQuiesce<true>(int, int, int, int, int, Move&);

}  // namespace morvane
