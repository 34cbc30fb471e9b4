// The worker's side of the table rules: the current position's key, and the
// hash-move tests that need the Board.
#include "search/search_rules.h"
#include "search/search_worker.h"

namespace morvane {

int SearchWorker::probeMain(int depth, int ply, int alpha, int beta) {
    const int probe = probeMainItem(mainHash, board.hashKey, depth, ply, alpha, beta);
    if (probe != ProbeFailHighCandidate) return probe;

    // Read once: another thread may write the item meanwhile.
    const HashItem item = mainHash.load(board.hashKey);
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

void SearchWorker::storeMain(int score, int depth, int ply, Bound bound, const Move& move) {
    morvane::storeMain(mainHash, board.hashKey, score, depth, ply, bound, packMove(move));
}

void SearchWorker::storeMainMove(const Move& move, int depth, int ply, int score, int beta, uint64_t key) {
    morvane::storeMainMove(mainHash, key, packMove(move), depth, ply, score, beta);
}

void SearchWorker::storeRefutedMove(uint64_t key, const Move& move) {
    morvane::storeRefutedMove(mainHash, key, packMove(move));
}

void SearchWorker::markThreat() { morvane::markThreat(mainHash, board.hashKey); }

int SearchWorker::probeQuiesce(int depth, int ply, int alpha, int beta, int minVictimType, Move& hashMove) {
    const bool inCheck = isInCheck(board);
    PackedMove packed = NoPackedMove;
    const int probe = probeQuiesceItem(quiesceHash, board.hashKey, depth, ply, alpha, beta, inCheck, packed);
    hashMove = NullMove;
    if (isPackedMove(packed)) board.decodePackedMove(hashMove, packed);
    if (probe != ProbeNoCutoff) return probe;

    const HashItem item = mainHash.load(board.hashKey);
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

void SearchWorker::storeQuiesce(int score, int depth, int ply, Bound bound, const Move& move, uint64_t key) {
    morvane::storeQuiesce(quiesceHash, key, score, depth, ply, bound, packMove(move));
}

}  // namespace morvane
