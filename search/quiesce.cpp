// The quiescence search: captures worth the margin, checks near the horizon,
// every evasion when in check. The caller folds the stand-pat into alpha.
#include <algorithm>

#include "eval/evaluate.h"
#include "movegen/caps_generator.h"
#include "movegen/checks_generator.h"
#include "movegen/escape_generator.h"
#include "movegen/exchange.h"
#include "movegen/move_history.h"
#include "search/search_rules.h"
#include "search/search_worker.h"

namespace morvane {

namespace {

// Slack in the margin handed to the child: a capture may fall this far short of beta's gap on
// material alone and still be tried.
constexpr int DeltaMargin = 70;

}  // namespace

// Returns the first piece type whose value reaches margin, so a margin equal to a piece's value
// still admits that piece. A margin of zero or less admits every capture from pawns up.
int SearchWorker::victimThreshold(int margin) {
    if (margin > PieceValue[Queen]) return King;
    if (margin > PieceValue[Rook]) return Queen;
    if (margin > PieceValue[Bishop]) return Rook;
    if (margin > PieceValue[Knight]) return Bishop;
    if (margin > PieceValue[Pawn]) return Knight;
    return Pawn;
}

// Must run before the move is made, since it reads the mover from its from-square. The cheap tests
// come first; the static exchange decides only quiet checks and captures of a lesser piece, such
// as rook takes pawn. Knight and bishop count as equals in both directions.
bool SearchWorker::checkWorthSearching(const Move& move) const {
    if (move.flags & MoveFlagDiscovered) return true;
    const int side = board.sideToMove;
    if (move.captured >= 0) {
        const int mover = codeType(board.squares[move.from]);
        const int victim = board.pieces[opposite(side)][move.captured].type;
        if (mover == victim || mover < victim) return true;
        if ((mover == Knight && victim == Bishop) || (mover == Bishop && victim == Knight)) return true;
    }
    const int base = board.sides[side].material - board.sides[opposite(side)].material;
    return staticExchange(board, base, move) >= 0;
}

template <bool Shared>
int16_t SearchWorker::quiesce(int depth, int ply, int alpha, int beta, int margin) {
    selDepth = std::max(selDepth, ply);
    if (stopRequested || ply >= MaxPly)
        return alpha >= -WindowLimit ? int16_t(alpha) : evaluate(board, *evalTables);
    if (alpha >= MateScore - ply) return int16_t(alpha);

    const int alpha0 = alpha;
    int movesSearched = 0;
    plies[ply + 1].bestMove = NullMove;

    const bool bothCanMate = board.hasMatingMaterial[Black] && board.hasMatingMaterial[White];
    // When either side lacks mating material, the margin prunes nothing and captures of pawns and
    // up are all generated.
    const int minVictim = bothCanMate ? victimThreshold(margin) : Pawn;

    Move hashMove;
    const int probe = probeQuiesce<Shared>(depth, ply, alpha, beta, minVictim, hashMove);
    if (probe == ProbeFailLow) return int16_t(alpha);
    if (probe == ProbeFailHigh) return int16_t(beta);

    if (isInCheck(board)) {
        EscapeGenerator generator(hashMove, board, depth, ply);
        // The extra ply decides whether checks are tried after the reply: at depth 0 a sole reply
        // raises depth to 1, its child gets 0 and still tries checks; unextended, the child gets
        // -1 and tries captures only.
        depth += escapeExtension(board, generator);
        while (!stopRequested && alpha < beta) {
            Move& move = generator.nextMove();
            if (move.to < 0) break;
            pollSearch();
            if (stopRequested) break;
            quiesceMove<Shared>(depth, ply, alpha, beta, move, movesSearched);
        }
        // This test comes before the count below: after a stop, zero moves searched may only mean
        // that no reply was tried, not that it is mate.
        if (stopRequested) return int16_t(alpha);
        if (movesSearched == 0) {
            markGameEnd(board);
            // The state is marked first, so that the evaluation sees the finished game. Adding ply
            // makes a mate nearer the root score lower for the side that is mated.
            const int score = evaluate(board, *evalTables) + ply;
            const Bound bound = score <= alpha0 ? Upper : (score >= beta ? Lower : Exact);
            storeQuiesce<Shared>(score, depth, ply, bound, NullMove, board.hashKey);
            return int16_t(score);
        }
    } else {
        // Searched before any generation, so a cut-off here saves building the generators. Both
        // loops below skip this move to avoid searching it twice.
        if (!hashMove.isEmpty()) quiesceMove<Shared>(depth, ply, alpha, beta, hashMove, movesSearched);
        if (!stopRequested && alpha < beta) {
            CapsGenerator captures(board, minVictim, ply);
            while (!stopRequested && alpha < beta) {
                Move& move = captures.nextMove();
                if (move.to < 0) break;
                pollSearch();
                if (stopRequested) break;
                if (move.sameAs(hashMove)) continue;
                quiesceMove<Shared>(depth, ply, alpha, beta, move, movesSearched);
            }
            if (depth >= 0 && !stopRequested && alpha < beta) {
                ChecksGenerator checks(&captures, board, ply, *history, minVictim);
                while (!stopRequested && alpha < beta) {
                    Move& move = checks.nextMove();
                    if (move.to < 0) break;
                    pollSearch();
                    if (stopRequested) break;
                    if (move.sameAs(hashMove)) continue;
                    if (checkWorthSearching(move))
                        quiesceMove<Shared>(depth, ply, alpha, beta, move, movesSearched);
                }
            }
        }
    }

    // Moves that raised alpha have stored their own entry, so only a complete fail-low is left. A
    // stopped node proves no upper bound.
    if (alpha == alpha0 && !stopRequested)
        storeQuiesce<Shared>(alpha, depth, ply, Upper, NullMove, board.hashKey);
    return int16_t(alpha);
}

template <bool Shared>
void SearchWorker::quiesceMove(int depth, int ply, int& alpha, int beta, Move& move, int& movesSearched) {
    countNode();
    const uint64_t foreseen = prefetchForMove(move);
    // An illegal move has still been made on the board and must be taken back; it does not count
    // in movesSearched.
    if (!board.makeMove(move)) {
        board.unmakeMove();
        return;
    }
    prefetchUnforeseen(foreseen);
    const bool givesCheck = isInCheck(board);
    if (givesCheck) ++depth;
    ++movesSearched;

    int score;
    if (isDrawState(board.state)) {
        score = 0;
    } else {
        score = -evaluate(board, *evalTables);
        // What the opponent must win back to get below beta. With score 500 and beta 100 it is
        // 330, and the child generates only captures of victims worth at least that.
        const int margin = score - beta - DeltaMargin;
        const bool futile = !givesCheck && score <= alpha;
        const bool farAbove = !givesCheck && margin > PieceValue[Queen] && depth < 0;
        if (!futile && !farAbove) {
            // Folds the opponent's stand-pat into the child's window. With alpha 0, beta 100 and
            // score 40 the child gets -40 to 0, and finding nothing better it returns -40, so the
            // move scores 40. In check there is no standing pat, so the full window is used.
            const int floor = (score >= beta || givesCheck) ? beta : score;
            score = -quiesce<Shared>(depth - 1, ply + 1, -floor, -alpha, margin);
        }
    }

    // A score from a stopped child is unfinished and must not reach alpha, the line or the table.
    if (!stopRequested && score > alpha) {
        alpha = score;
        updatePv(move, givesCheck, ply);
        // The move's own history entry keeps the key before it.
        const uint64_t key0 = board.history[board.historyCount - 1].hashBefore;
        storeQuiesce<Shared>(score, depth, ply, score >= beta ? Lower : Exact, move, key0);
        if (isQuiet(move)) history->countAlphaRaise(move.from, move.to);
    }
    if (isQuiet(move)) countCutoff(*history, move, alpha >= beta);
    board.unmakeMove();
}

// The template bodies live in this source file, so callers elsewhere can link only to versions
// instantiated here.
template int16_t SearchWorker::quiesce<false>(int, int, int, int, int);
template int16_t SearchWorker::quiesce<true>(int, int, int, int, int);
template void SearchWorker::quiesceMove<false>(int, int, int&, int, Move&, int&);

}  // namespace morvane
