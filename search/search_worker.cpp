/*
 * Runs a helper's iterative deepening and the hooks it shares with the main thread's worker, where
 * driving is set and polls and root moves go to the Player instead. helpSearch() calls alphaBeta
 * at rising depths; meanwhile the polls turn the stop signal into stopRequested, and updatePv()
 * builds the line that is copied into finished after each whole iteration.
 */
#include "search/search_worker.h"

#include <algorithm>

#include "search/player.h"

namespace morvane {

SearchWorker::SearchWorker(SharedTables& tables)
    : mainHash(tables.main),
      quiesceHash(tables.quiesce),
      busyMoves(tables.busy),
      history(std::make_unique<MoveHistory>()),
      evalTables(std::make_unique<EvalTables>()),
      endgames(tables.endgames) {}

void SearchWorker::helpSearch(int ahead, int deepest, const std::atomic<bool>& stop,
                              const std::atomic<int>& mainDepth) {
    stopSignal = &stop;
    limits = SearchLimits{.timeLimit = 0, .maxDepth = deepest, .analyzing = true};
    stopRequested = false;
    stopCauses = 0;
    nodes = nodesAtLastPollPoint = 0;
    shownNodes.store(0, std::memory_order_relaxed);
    tableHits.store(0, std::memory_order_relaxed);
    rootMaterialBalance = int16_t(board.sides[White].material - board.sides[Black].material);
    history->clear();
    previousBestMove = NullMove;
    plies[0].bestMove = NullMove;
    for (int i = 0; i < PlyStackSize; ++i) plies[0].pv[i] = NullMove;
    // Depth 0 keeps deeperAndBetter() from taking the last search's result when this one is
    // stopped within its first iteration.
    finished.depth = 0;

    const int last = std::min(deepest, SearchDepthCap);
    for (iterationDepth = std::min(ahead, last);;) {
        bestMove = NullMove;
        bestMoveConfirmed = false;
        iterationNodes = 0;
        selDepth = 0;
        rootMovesSearched = 0;
        const int score = alphaBeta(iterationDepth, 0, -InfiniteScore, InfiniteScore, false);
        // A stopped iteration's score is not a full result, so finished keeps the iteration before
        // it.
        if (stopRequested || bestMove.isEmpty()) break;
        finished.depth = iterationDepth;
        finished.score = int16_t(score);
        finished.selDepth = selDepth;
        int length = 0;
        for (; length < iterationDepth && length < MaxPly - 1 && !plies[0].pv[length].isEmpty(); ++length)
            finished.pv[length] = plies[0].pv[length];
        if (length == 0) finished.pv[length++] = bestMove;
        finished.pv[length] = NullMove;
        // As the main thread: the root tries the last best move first, and
        // the one before it second when they differ.
        plies[0].bestMove =
            previousBestMove.isEmpty() || previousBestMove.sameAs(bestMove) ? NullMove : previousBestMove;
        previousBestMove = bestMove;
        if (iterationDepth >= last) break;
        // With ahead 2 and the main thread on 7, a helper done with 5 goes to 9; done with 9, it
        // goes to 10. The break above ensures that the lower bound does not exceed last, as
        // std::clamp requires.
        iterationDepth =
            std::clamp(mainDepth.load(std::memory_order_relaxed) + ahead, iterationDepth + 1, last);
    }
    // The polls publish the count only at intervals, so the nodes since the last one are added
    // here.
    shownNodes.store(nodes, std::memory_order_relaxed);
    stopSignal = nullptr;
}

bool SearchWorker::isRootMoveToSearch(const Move& move, int movesSearched) {
    if (rootChoice.excludes(move)) return false;
    if (driving) driving->announceRootMove(move, movesSearched + 1);
    return true;
}

void SearchWorker::pollAtInterval() {
    if (driving) {
        driving->pollDriver();
        return;
    }
    shownNodes.store(nodes, std::memory_order_relaxed);
    if (stopSignal && stopSignal->load(std::memory_order_relaxed)) stopRequested = true;
}

// Lets a helper see the stop sooner than the full poll interval, without publishing its node
// count.
void SearchWorker::pollBetweenIntervals() {
    if (driving) {
        driving->checkClock();
        return;
    }
    if (stopSignal && stopSignal->load(std::memory_order_relaxed)) stopRequested = true;
}

// Rows are indexed by ply from the root: at ply 2 the move goes to row[2], and the child's row is
// copied from index 3 on.
void SearchWorker::updatePv(const Move& move, bool givesCheck, int ply) {
    if (ply > iterationDepth || ply >= MaxPly) return;
    Move* row = plies[ply].pv;
    row[ply] = move;
    row[ply].flags =
        uint16_t(givesCheck ? (move.flags | MoveFlagGivesCheck) : (move.flags & ~MoveFlagGivesCheck));
    // Ends the line when the loop below copies nothing, as at the last ply of the iteration.
    row[ply + 1] = NullMove;
    const Move* next = plies[ply + 1].pv;
    for (int i = ply + 1; i < iterationDepth; ++i) {
        row[i] = next[i];
        if (next[i].isEmpty()) break;
    }
}

}  // namespace morvane
