// Move-by-move chess knowledge of the node search: which moves earn a ply,
// which quiet moves may be reduced, which cutoffs answer a threat.
#include "movegen/exchange.h"
#include "search/search_counters.h"
#include "search/search_rules.h"
#include "search/search_worker.h"

namespace morvane {

namespace {

bool isCapture(const UndoInfo& entry) { return entry.capturedType != 0; }

// Bishop takes knight and knight takes bishop count as even trades.
bool opensEvenOrWinningTrade(int attacker, int victim) {
    // The type numbers serve as the order of value, so bishop and knight need their own cases to
    // count as equal.
    return attacker == victim || (attacker == Knight && victim == Bishop) ||
           (attacker == Bishop && victim == Knight) || attacker < victim;
}

}  // namespace

// A pawn with one of its own colour in its frontSpan does not count, even when no enemy pawn
// stands in its passedSpan.
bool SearchWorker::isPassedPawn(int colour, int square) const {
    const PawnMasks& masks = *board.pawnMasks;
    return (masks.passedSpan[colour][square] & board.sides[opposite(colour)].pawnsByFile) == 0 &&
           (masks.frontSpan[colour][square] & board.sides[colour].pawnsByFile) == 0;
}

// Gives one ply at most, even when both rules would apply. Needs a move in the history, since the
// last entry is read without a test.
int SearchWorker::principalExtension(int depth, int ply, int alpha) {
    const UndoInfo* last = lastEntry(board);
    const int base = board.sideToMove == White ? -rootMaterialBalance : rootMaterialBalance;
    if (pawnNearPromotion(*last) || last->move.promotion == Queen) {
        Move firstCapture;
        int captureCount = 0;
        if (recaptureExchange(board, base, firstCapture, captureCount) >= 0) {
            countRule(SearchRule::PawnPushExtension);
            return 1;
        }
    }
    // A failed pawn rule still reaches this one. With alpha at a knight's value or more,
    // recaptureExtends is not run and records nothing for the next ply.
    if (alpha < PieceValue[Knight] && recaptureExtends(ply, depth, base)) {
        countRule(SearchRule::RecaptureExtension);
        return 1;
    }
    return 0;
}

// Also leaves a note for the next ply: the capture just made and the recapture expected. If that
// recapture is then played, the child finds both moves as its last two history entries and may
// extend even when its own exchange result is negative.
bool SearchWorker::recaptureExtends(int ply, int depth, int base) {
    const UndoInfo* last = lastEntry(board);
    if (!last || !isCapture(*last)) return false;
    const UndoInfo* before = board.historyCount > 1 ? &board.history[board.historyCount - 2] : nullptr;
    if (before && !isCapture(*before)) {
        // The last move opens an exchange: only with an even or winning trade.
        const int attacker = codeType(board.squares[last->move.to]);
        if (!opensEvenOrWinningTrade(attacker, last->capturedType)) return false;
    }
    Move firstCapture;
    int captureCount = 0;
    const int result = recaptureExchange(board, base, firstCapture, captureCount);
    if (result >= 0) {
        plies[ply].exchangeMove = last->move;
        plies[ply].expectedRecapture = firstCapture;
        // Extends only if the captures nearly use up the depth: depth 3 with two captures leaves 1
        // and extends, depth 4 leaves 2 and does not. The note above is kept either way.
        return depth - captureCount <= 1;
    }
    // The recapture foreseen one ply up goes on.
    if (ply > 0 && before && plies[ply - 1].exchangeMove.sameAs(before->move) &&
        plies[ply - 1].expectedRecapture.sameAs(last->move))
        return depth - captureCount <= 1;
    return false;
}

bool SearchWorker::pawnNearPromotion(const UndoInfo& entry) const {
    const int square = entry.move.to;
    const int rank = rankOf(square);
    // Both ranks serve either colour, because a pawn that has just moved cannot stand on its own
    // starting rank. A promoted pawn is no longer a Pawn here, hence the caller's separate queen
    // test.
    return codeType(board.squares[square]) == Pawn && (rank == 1 || rank == 6);
}

// The move must already be on the board: the moving piece is read from its target square.
bool SearchWorker::quietReducible(const Move& move) const {
    if (!isQuiet(move)) return false;
    const uint8_t code = board.squares[move.to];
    if (codeType(code) != Pawn) return true;
    const int colour = codeColour(code);
    if (board.attackTables->pawnAttacks[colour][move.to] & board.occupancy[opposite(colour)]) return false;
    return !isPassedPawn(colour, move.to);
}

bool SearchWorker::pawnThreat(const UndoInfo& entry) const {
    const int square = entry.move.to;
    const uint8_t code = board.squares[square];
    if (codeType(code) != Pawn) return false;
    const int colour = codeColour(code);
    return (board.attackTables->pawnAttacks[colour][square] & board.occupancy[opposite(colour)]) != 0 ||
           isPassedPawn(colour, square);
}

bool SearchWorker::pieceAttacks(int square, const PieceEntry& entry) const {
    const int from = entry.square;
    const int colour = entry.flags & 1;
    if (board.directionIndex->at(pieceCode(entry.type, colour), from, square) < 0) return false;
    // Knights jump, so only the other pieces need the squares between to be empty.
    return entry.type == Knight || (board.lineTables->between[from][square] & board.allOccupancy()) == 0;
}

// True when the piece that moved last, or a line it opened by leaving its square, attacks either
// end of this quiet move. Ask while the move is not on the board, or the last entry would be the
// move itself.
bool SearchWorker::threatLinked(const Move& move) const {
    if (move.captured >= 0 || (move.flags & MoveFlagGivesCheck)) return false;
    const UndoInfo* last = lastEntry(board);
    if (!last) return false;
    // Last moves that are forcing in themselves are left out, so the link stands for quieter
    // threats.
    if (isCapture(*last) || last->move.promotion != 0 || last->newCheckCount > 0 || pawnThreat(*last))
        return false;
    const uint8_t code = board.squares[last->move.to];
    if (isEmptyCode(code)) return false;
    const int colour = codeColour(code);
    const PieceEntry& piece = board.pieces[colour][codeIndex(code)];
    const int through = last->move.from;
    return pieceAttacks(move.to, piece) || board.revealedAttacker(colour, move.to, through) >= 0 ||
           pieceAttacks(move.from, piece) || board.revealedAttacker(colour, move.from, through) >= 0;
}

}  // namespace morvane
