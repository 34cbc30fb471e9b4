// The principal-variation node search with its null-move reduction,
// razoring, hash move list, late-move reduction and threat re-search.
#include <algorithm>
#include <cstdlib>

#include "eval/evaluate.h"
#include "movegen/escape_generator.h"
#include "movegen/move_history.h"
#include "movegen/moves_generator.h"
#include "search/search_counters.h"
#include "search/search_rules.h"
#include "search/search_worker.h"

namespace morvane {

namespace {

constexpr int RazorMargin = 70;
constexpr int RookAndPawn = PieceValue[Rook] + PieceValue[Pawn];
constexpr int RookAndKnight = PieceValue[Rook] + PieceValue[Knight];
constexpr int HashListSize = 8;
// A table result is stored this much deeper than the node's depth, within
// what an item's depth field holds.
constexpr int TableStoreBonus = 6;
constexpr int MaxStoredDepth = 63;

int pawnCount(const Board& board) {
    return board.sides[Black].typeCounts[2] + board.sides[White].typeCounts[2];
}

bool hasPieces(const SideInfo& side) {
    const uint8_t* counts = side.typeCounts;
    return counts[4] + counts[6] + counts[7] + counts[8] + counts[10] > 0;
}

bool listHolds(const Move* list, int count, const Move& move) {
    for (int i = 0; i < count; ++i)
        if (list[i].sameAs(move)) return true;
    return false;
}

}  // namespace

void SearchWorker::initPly(int ply) {
    PlyContext& context = plies[ply];
    context.pv[ply] = NullMove;
    context.flags &= uint16_t(~(ThreatAnswered | NullMoveThreat));
    context.threatMove = NullMove;
    context.exchangeMove = NullMove;
    context.expectedRecapture = NullMove;
}

template <bool Shared>
int16_t SearchWorker::alphaBeta(int depth, int ply, int alpha, int beta, bool reductionFlag) {
    selDepth = std::max(selDepth, ply);
    if (ply >= MaxPly) {
        // A window bound must not travel up as a score: it would be stored
        // as a mate and overflow when rebased.
        if (alpha < -WindowLimit) return evaluate(board, *evalTables);
        return int16_t(alpha);
    }
    if (stopRequested || alpha >= MateScore - ply) return int16_t(alpha);
    if (tableProbe.pieces > 0) [[unlikely]] {
        int score;
        if (settleByTables<Shared>(depth, ply, score)) return int16_t(score);
    }

    const int alpha0 = alpha;
    int movesSearched = 0;

    // The table settles only null-window nodes that it holds deep enough. A
    // fail high on a position marked as the answer to a threat, reached by a
    // reduced move, returns beta - 1 instead of beta: the parent then sees
    // its reduced move beat alpha and searches it again at full depth, as
    // the threat re-search in searchMove would have made it do.
    if (!hashDisabled) {
        const int probe = probeMain<Shared>(depth, ply, alpha, beta);
        if (probe == ProbeFailLow) return int16_t(alpha);
        if (probe == ProbeFailHigh) {
            const UndoInfo* last = lastEntry(board);
            if (mainHash.load<Shared>(board.hashKey).threatMark && last && last->searchReduced == 1) {
                countRule(SearchRule::HashThreatReturn);
                return int16_t(beta - 1);
            }
            return int16_t(beta);
        }
    }

    Move pvMove = NullMove;
    if (ply < MaxPly - 1) {
        if (hashDisabled && ply < limits.maxDepth) {
            pvMove = plies[0].pv[ply];
            pvMove.flags &= uint16_t(~MoveFlagLegal);
            if (!pvMove.isEmpty() && !board.isPseudoLegal(pvMove)) pvMove = NullMove;
        }
        plies[ply + 1].bestMove = NullMove;
        initPly(ply);
    }

    // Null-move reduction: when even passing holds beta, the node is probably
    // a cut-off, but zugzwang and threats a shallow search misses make a
    // cut-off unsafe, so the depth shrinks instead. With a rook and pawn or
    // less, where zugzwang is common, by one ply only and the subtree may
    // test again; with at most a queen's worth of pieces by four plies;
    // otherwise to half the depth, at least four plies off. The flag keeps
    // the reduced subtree from reducing (or deepening) again.
    if (!reductionFlag && beta == alpha + 1) {
        const int value = nullMoveTest<Shared>(depth, ply, alpha, beta);
        if (value >= beta) {
            countRule(SearchRule::NullMoveSuccess);
            const int material = board.sides[board.sideToMove].material;
            if (material <= RookAndPawn) {
                depth = std::max(1, depth - 1);
            } else if (material - PieceValue[Pawn] * pawnCount(board) <= PieceValue[Queen]) {
                depth = std::max(1, depth - 4);
                reductionFlag = true;
            } else {
                depth = std::max(1, std::min(depth / 2, depth - 4));
                reductionFlag = true;
            }
        }
    }

    // Razoring: one ply above the horizon, a static score more than the
    // margin below alpha is not rescued by a quiet move, so only the captures
    // worth the gap are searched. Not in check (every evasion counts), near
    // mate scores, next to the root, or where a side cannot mate (the score
    // is then no material count).
    if (!isInCheck(board) && std::abs(alpha) < MateThreshold && depth == 1 && ply > 1 &&
        board.hasMatingMaterial[Black] && board.hasMatingMaterial[White]) {
        const int margin = alpha - evaluate(board, *evalTables) - RazorMargin;
        if (margin > 0) {
            countRule(SearchRule::Razoring);
            return quiesce<Shared>(1, ply, alpha, beta, margin);
        }
    }

    Move list[HashListSize];
    int listCount = 0;
    if (!hashDisabled) {
        listCount = hashMoveList<Shared>(depth, ply, reductionFlag, alpha, list);
    } else if (!pvMove.isEmpty()) {
        list[0] = pvMove;
        list[1] = NullMove;
        listCount = 1;
    } else {
        list[0] = NullMove;
    }

    if (isInCheck(board)) {
        EscapeGenerator generator(list[0], board, depth, ply);
        const int extension = escapeExtension(board, generator);
        if (extension != 0)
            countRule(generator.count == 1 ? SearchRule::SingleReplyExtension
                                           : SearchRule::DoubleCheckExtension);
        depth += extension;
        while (!stopRequested && alpha < beta) {
            Move& move = generator.nextMove();
            if (move.to < 0) break;
            if (ply == 0 && !isRootMoveToSearch(move, movesSearched)) continue;
            pollSearch();
            if (stopRequested) break;
            searchMove<Shared>(depth, ply, alpha, beta, move, movesSearched, reductionFlag);
            if (ply == 0) rootMovesSearched = movesSearched;
        }
    } else {
        for (int i = 0; i < listCount && !stopRequested && alpha < beta && !list[i].isEmpty(); ++i) {
            if (ply == 0 && !isRootMoveToSearch(list[i], movesSearched)) continue;
            if (searchMove<Shared>(depth, ply, alpha, beta, list[i], movesSearched, reductionFlag))
                return int16_t(beta - 1);
            if (ply == 0) rootMovesSearched = movesSearched;
            pollSearch();
        }
        if (!stopRequested && alpha < beta) {
            MovesGenerator generator(board, *history, depth, ply, plies[ply].bestMove);
            // With other threads on the position, a move one of them is
            // searching waits until the node's other moves are done; the
            // first move of a node never waits.
            const bool splits = Shared && splitsMoves && ply > 0 && ply < PutOffPlies && depth >= PutOffDepth;
            const uint64_t key = board.hashKey;
            int putOffCount = 0;
            while (!stopRequested && alpha < beta) {
                Move& move = generator.nextMove();
                if (move.to < 0) break;
                if (listHolds(list, listCount, move)) continue;
                if (ply == 0 && !isRootMoveToSearch(move, movesSearched)) continue;
                if (splits && movesSearched > 0 && putOffCount < MaxPutOffMoves &&
                    busyMoves.busyElsewhere(key, move, threadNumber)) {
                    putOff[ply][putOffCount++] = move;
                    continue;
                }
                pollSearch();
                if (stopRequested) break;
                BusyMoves::Mark mark;
                if (splits) mark = busyMoves.enter(key, move, threadNumber);
                const bool threatReturn =
                    searchMove<Shared>(depth, ply, alpha, beta, move, movesSearched, reductionFlag);
                BusyMoves::leave(mark);
                if (threatReturn) return int16_t(beta - 1);
                if (ply == 0) rootMovesSearched = movesSearched;
            }
            for (int i = 0; i < putOffCount && !stopRequested && alpha < beta; ++i) {
                pollSearch();
                if (stopRequested) break;
                if (searchMove<Shared>(depth, ply, alpha, beta, putOff[ply][i], movesSearched, reductionFlag))
                    return int16_t(beta - 1);
            }
        }
    }

    if (stopRequested) return int16_t(alpha);

    if (movesSearched == 0) {
        markGameEnd(board);
        int score = evaluate(board, *evalTables);
        if (board.state == Checkmate) score += ply;
        const Bound bound = score <= alpha0 ? Upper : (score >= beta ? Lower : Exact);
        storeMain<Shared>(score, depth, ply, bound, NullMove);
        return int16_t(score);
    }

    // The only legal move is answered at once.
    if (ply == 0 && movesSearched == 1 && !limits.analyzing && !stopRequested && !rootChoice.narrowed()) {
        bestMoveConfirmed = true;
        stopRequested = true;
        stopCauses |= StopBySingleMove;
    }

    if (alpha == alpha0 && !stopRequested) storeMain<Shared>(alpha, depth, ply, Upper, NullMove);
    return int16_t(alpha);
}

template <bool Shared>
bool SearchWorker::searchMove(int depth, int ply, int& alpha, int beta, Move& move, int& movesSearched,
                              bool reductionFlag) {
    countNode();
    PlyContext& context = plies[ply];
    context.flags &= uint16_t(~ThreatAnswered);

    const uint64_t foreseen = prefetchForMove(move);
    if (!board.makeMove(move)) {
        board.unmakeMove();
        return false;
    }
    prefetchUnforeseen(foreseen);
    UndoInfo& undo = board.history[board.historyCount - 1];
    undo.searchExtended = 0;
    const bool givesCheck = isInCheck(board);
    if (givesCheck)
        move.flags |= MoveFlagGivesCheck;
    else
        move.flags &= uint16_t(~MoveFlagGivesCheck);

    const int extension = extensionFor(depth, ply, alpha, beta);
    const int d = depth + extension;
    if (extension != 0) undo.searchExtended = 1;

    ++movesSearched;
    const int k = movesSearched;

    int score;
    if (isDrawState(board.state)) {
        score = 0;
    } else if (d <= 1) {
        score = -evaluate(board, *evalTables);
        const int margin = score - beta - RazorMargin;
        // A quiet futile move keeps its static score and is not searched.
        if (givesCheck || score > alpha) {
            const int floor = (score >= beta || givesCheck) ? beta : score;
            score = -quiesce<Shared>(d - 1, ply + 1, -floor, -alpha, margin);
        }
    } else if (k == 1) {
        score = -alphaBeta<Shared>(d - 1, ply + 1, -beta, -alpha, reductionFlag);
    } else {
        // Late-move reduction: from the fourth move on, once the iterations
        // are deep enough for the history to mean something, a quiet move
        // (no pawn push that attacks or runs free) that seldom cut off (at
        // most once in 17 tries) is searched a ply shallower. Exempt are the moves whose value a shallow
        // search misjudges: moves from the tables (a refuted move is the answer to a threat), castling,
        // checks, evasions, extended moves, and moves inside a null-move reduction or while alpha is a mated
        // score.
        int reduction = 1;
        if (k > 3 && iterationDepth > 5 && d > 3 && quietReducible(move) &&
            (move.flags & (MoveFlagRefuted | MoveFlagFromHash)) == 0 && undo.castled == 0 && !givesCheck &&
            undo.stateBefore != Check && !reductionFlag && undo.searchExtended == 0 &&
            alpha > -MateThreshold) {
            const MoveHistoryEntry& entry = history->at(move.from, move.to);
            if (uint64_t(entry.cutoffs) * 16 <= entry.noCutoffs) reduction = 2;
        }
        if (reduction == 2) {
            countRule(SearchRule::LateMoveReduction);
            undo.searchReduced = 1;
        }
        score = -alphaBeta<Shared>(d - reduction, ply + 1, -alpha - 1, -alpha, reductionFlag);
        undo.searchReduced = 0;
        // A reduced move that beats alpha may have had its refutation cut
        // off by the reduction: search it again at full depth first.
        if (!stopRequested && score > alpha && reduction == 2) {
            countRule(SearchRule::ReductionReSearch);
            score = -alphaBeta<Shared>(d - 1, ply + 1, -alpha - 1, -alpha, reductionFlag);
        }
        // The re-search takes the null-window score as its lower bound.
        if (score > alpha && score < beta)
            score = -alphaBeta<Shared>(d - 1, ply + 1, -beta, -score, reductionFlag);
    }

    if (!stopRequested) {
        if (score > alpha) {
            alpha = score;
            updatePv(move, givesCheck, ply);
            storeMainMove<Shared>(move, depth, ply, score, beta, undo.hashBefore);
            if (isQuiet(move)) history->countAlphaRaise(move.from, move.to);
            if (ply == 0) {
                bestMove = move;
                if (move.sameAs(previousBestMove)) bestMoveConfirmed = true;
            }
            context.bestMove = move;
        } else if (context.flags & ThreatAnswered) {
            countRule(SearchRule::RefutedMoveStored);
            storeRefutedMove<Shared>(undo.hashBefore, move);
        }
        if (isQuiet(move)) countCutoff(*history, move, alpha >= beta);
    }

    board.unmakeMove();

    // Threat re-search: the null move here failed low to a threat, and this
    // cut-off exploits what the move into this node did (threatLinked). That
    // move may have been reduced on the strength of a search that missed the
    // threat: tell the parent (it keeps its move as refuted when it fails
    // low) and, when the move was reduced, ask for beta - 1 so the parent
    // searches it again at full depth. Otherwise mark the position, so a hash
    // cut-off here later does the same.
    if (!stopRequested && (context.flags & NullMoveThreat) && alpha >= beta && ply > 0 &&
        threatLinked(move)) {
        plies[ply - 1].flags |= ThreatAnswered;
        // The move into this node, read after the unmake: its reduction
        // mark stays as it was while the node is searched.
        const UndoInfo* entered = lastEntry(board);
        if (entered && entered->searchReduced == 1) {
            countRule(SearchRule::ThreatReturn);
            return true;
        }
        countRule(SearchRule::ThreatMark);
        markThreat<Shared>();
    }
    return false;
}

// Passing proves nothing in check, with only pawns or too little material
// (zugzwang), where a side cannot mate, at the root or near the ply limit,
// at depth 1, in the first iterations (which must lay down the move order)
// or with a bound beyond every score.
template <bool Shared>
int16_t SearchWorker::nullMoveTest(int depth, int ply, int alpha, int beta) {
    const int side = board.sideToMove;
    const SideInfo& own = board.sides[side];
    if (isInCheck(board) || !hasPieces(own) || !board.hasMatingMaterial[Black] ||
        !board.hasMatingMaterial[White])
        return int16_t(alpha);
    if (own.material < PieceValue[Rook] || (own.material < RookAndKnight && own.typeCounts[2] == 0))
        return int16_t(alpha);
    if (ply < 1 || ply > MaxPly - 2 || depth < 2 || iterationDepth < 4 || beta >= WindowLimit ||
        alpha <= -WindowLimit)
        return int16_t(alpha);

    UndoInfo undo;
    board.makeNullMove(undo);
    prefetchItems(board.hashKey);
    const int d = std::max(1, std::min(depth / 2, depth - 4));
    const int value = -alphaBeta<Shared>(d, ply + 1, -beta, -beta + 1, true);
    board.unmakeNullMove(undo);

    if (value > alpha) return int16_t(value);
    // The pass failed low: the opponent's best reply is a threat.
    plies[ply].threatMove = plies[ply + 1].pv[ply + 1];
    plies[ply].flags |= NullMoveThreat;
    return int16_t(value);
}

template <bool Shared>
int SearchWorker::hashMoveList(int depth, int ply, bool reductionFlag, int alpha, Move* list) {
    list[0] = NullMove;
    if (ply >= MaxPly) return 0;

    auto tableMove = [this] {
        Move move = NullMove;
        const HashItem item = mainHash.load<Shared>(board.hashKey);
        if (item.key == board.hashKey && isPackedMove(item.bestMove)) {
            board.decodePackedMove(move, item.bestMove);
            return move;
        }
        const QuiesceItem quiet = quiesceHash.load<Shared>(board.hashKey);
        if (quiet.key == board.hashKey && isPackedMove(quiet.move)) board.decodePackedMove(move, quiet.move);
        return move;
    };

    Move candidate = tableMove();
    // Internal iterative deepening finds a first move where the tables have none.
    if (ply > 0 && depth > 1 && !reductionFlag && candidate.isEmpty() &&
        mainHash.load<Shared>(board.hashKey).bound != Upper && alpha > -MateThreshold) {
        countRule(SearchRule::InternalDeepening);
        alphaBeta<Shared>(std::max(1, depth - 3), ply + 1, alpha, alpha + 1, false);
        candidate = tableMove();
    }

    int count = 0;
    if (!candidate.isEmpty()) list[count++] = candidate;

    const HashItem item = mainHash.load<Shared>(board.hashKey);
    if (!isInCheck(board) && item.key == board.hashKey) {
        for (PackedMove older : item.olderMoves) {
            if (!isPackedMove(older)) continue;
            Move move = NullMove;
            board.decodePackedMove(move, older);
            if (!move.isEmpty() && !listHolds(list, count, move)) list[count++] = move;
        }
        if (isPackedMove(item.refutedMove)) {
            Move move = NullMove;
            board.decodePackedMove(move, item.refutedMove);
            if (!move.isEmpty() && !listHolds(list, count, move)) {
                move.flags |= MoveFlagRefuted;
                list[count++] = move;
                countRule(SearchRule::RefutedMoveTried);
            }
        }
    }
    list[count] = NullMove;
    return count;
}

// After a capture or pawn move (the library's probe knows no fifty-move
// counter) with few enough pieces and no castling left, the tables settle
// the node, unless it is mate: that is found as a mate, above every table
// win. The table's score is returned whatever the window, and stored
// as what it is: a win at least its score, a loss at most, a draw exact.
template <bool Shared>
bool SearchWorker::settleByTables(int depth, int ply, int& score) {
    if (ply == 0 || board.halfmoveClock != 0 || depth < tableProbe.depth ||
        pieceCount(board) > tableProbe.pieces || anyCastlingRight(board))
        return false;
    if (isInCheck(board)) {
        const EscapeGenerator replies(NullMove, board, depth, ply);
        if (replies.count == 0) return false;
    }
    const TableResult result = probeWdl(board);
    if (result == TableResult::Failed) return false;
    tableHits.store(tableHits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    score = tableScore(result, ply, tableProbe.rule50);
    const Bound bound = score > TableCursedScore ? Lower : score < -TableCursedScore ? Upper : Exact;
    // Deeper than searched: a table result holds at any depth.
    storeMain<Shared>(score, std::min(depth + TableStoreBonus, MaxStoredDepth), ply, bound, NullMove);
    return true;
}

// One search thread, and several sharing the tables.
template int16_t SearchWorker::alphaBeta<false>(int, int, int, int, bool);
template int16_t SearchWorker::alphaBeta<true>(int, int, int, int, bool);
template bool SearchWorker::searchMove<false>(int, int, int&, int, Move&, int&, bool);
template int16_t SearchWorker::nullMoveTest<false>(int, int, int, int);
template int SearchWorker::hashMoveList<false>(int, int, bool, int, Move*);

}  // namespace morvane
