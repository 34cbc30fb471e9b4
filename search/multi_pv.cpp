// Several lines at once (MultiPV): after the iteration's best line, the
// best line among the root moves the lines before it left, each searched
// with a full window at the same depth. The lines share the hash tables and
// the move history with the first; the move played stays the first line's.
#include "search/clock.h"
#include "search/player.h"

namespace morvane {

namespace {

// Root moves are named from a second on: a GUI shows what a long search
// is busy with.
constexpr int64_t RootMoveQuietTime = 1000;

}  // namespace

void Player::searchOtherLines(SearchResult& first) {
    // What the first line left for the next iteration and the game.
    const Move best = bestMove;
    const bool confirmed = bestMoveConfirmed;
    const int32_t searched = rootMovesSearched;
    const Move rootBest = plies[0].bestMove;

    rootChoice.lineMoves.count = 0;
    rootChoice.lineMoves.add(first.bestMove);
    RootLines& found = first.lines;
    found.firstMoves[0] = first.bestMove;
    found.scores[0] = first.score;
    found.count = 1;
    SearchResult line;
    for (int k = 2; k <= limits.lines && k <= rootMoveCount && !stopRequested; ++k) {
        bestMove = NullMove;
        rootMovesSearched = 0;
        selDepth = 0;
        plies[0].pv[0] = NullMove;
        const int score = alphaBeta(iterationDepth, 0, -InfiniteScore, InfiniteScore, false);
        if (stopRequested || bestMove.isEmpty()) break;
        line.score = int16_t(score);
        line.bestMove = bestMove;
        line.depth = iterationDepth;
        line.selDepth = selDepth;
        line.nodes = nodes + helpers.nodes();
        takeRootLine(line.pv);
        lastIterationClock = clockMilliseconds();
        if (limits.linesShown > 1) printThinking(line, k);
        rootChoice.lineMoves.add(bestMove);
        found.firstMoves[found.count] = bestMove;
        found.scores[found.count] = int16_t(score);
        ++found.count;
    }
    rootChoice.lineMoves.count = 0;

    bestMove = best;
    bestMoveConfirmed = confirmed;
    rootMovesSearched = searched;
    plies[0].bestMove = rootBest;
    for (int i = 0; i < iterationDepth && i < MaxPly; ++i) {
        plies[0].pv[i] = first.pv[i];
        if (first.pv[i].isEmpty()) break;
    }
}

void Player::announceRootMove(const Move& move, int number) {
    if (!output || clockMilliseconds() - startClock < RootMoveQuietTime) return;
    // The generators hand out moves that may leave the king in check.
    Move tried = move;
    tried.flags &= uint16_t(~MoveFlagLegal);
    if (!rootBoard.isPseudoLegal(tried)) return;
    const bool legal = rootBoard.makeMove(tried);
    rootBoard.unmakeMove();
    if (legal) output->reportRootMove(move, number);
}

}  // namespace morvane
