// Iterative deepening at the root, the service of requests left during a
// search, and the report of each finished iteration.

#include <algorithm>

#include "movegen/move_history.h"
#include "movegen/moves_generator.h"
#include "search/clock.h"
#include "search/line_completion.h"
#include "search/player.h"

namespace morvane {

namespace {

// A score drop of half a pawn in a stopped iteration asks for more time.
constexpr int TroubleDrop = PieceValue[Pawn] / 2;
constexpr int NegligibleChange = 5;

}  // namespace

bool Player::serveRequest() {
    bool changed = false;
    switch (PlayerCommand(pendingCommand)) {
        case PlayerCommand::NewGame:
            changed = setPosition(nullptr);
            break;
        case PlayerCommand::SetPosition:
            if (pendingFen[0] != 0) {
                changed = setPosition(pendingFen);
                pendingFen[0] = 0;
            }
            break;
        case PlayerCommand::Undo:
            if (board.historyCount > 0) {
                board.unmakeMove();
                changed = true;
            }
            break;
        case PlayerCommand::RootMoves:
            changed = true;
            break;
        default:
            break;
    }
    pendingCommand = 0;
    return changed;
}

int Player::setThreads(int count) {
    threadsWanted = std::clamp(count, 1, MaxSearchThreads);
    if (!inThink) startWantedHelpers();
    return threadsWanted;
}

void Player::startWantedHelpers() {
    if (helpers.count() != threadsWanted - 1) threadsWanted = 1 + helpers.resize(threadsWanted - 1);
}

bool Player::think(SearchResult& result, SearchOutput* out, const SearchLimits& given) {
    limits = given;
    output = out;
    inThink = true;
    bool found = searchRoot(result);
    while (pendingCommand != 0) {
        // The driver plays a move itself, on the position the search left.
        if (isPending(PlayerCommand::Move)) {
            pendingCommand = 0;
            found = false;
            break;
        }
        // A stop by "?", "exit" or "quit" ends the thinking: the request is
        // served but nothing is searched again. So does a game's search
        // when the game is taken back or replaced: the GUI will say what to
        // play next.
        const bool final = (stopCauses & StopByCommand) != 0;
        const bool ends =
            !limits.analyzing && (isPending(PlayerCommand::Undo) || isPending(PlayerCommand::NewGame) ||
                                  isPending(PlayerCommand::SetPosition));
        const bool changed = serveRequest();
        if (final || ends) {
            // A move found on the old position must not be played on the new.
            if (changed || ends) found = false;
            break;
        }
        found = searchRoot(result);
    }
    output = nullptr;
    inThink = false;
    // A change of threads asked for meanwhile.
    startWantedHelpers();
    return found;
}

void Player::printFinishedStatus(SearchOutput* out) {
    if (!isPending(PlayerCommand::Status)) return;
    // The root copy may hold the moves of the last thinking line.
    copyRootBoard();
    output = out;
    printStatus(lastIterationClock - startClock);
    output = nullptr;
}

void Player::copyRootBoard() {
    // The root copy spells moves for output; it takes the game's history
    // along for the repetition test of the moves it replays.
    rootBoard = board;
}

bool Player::wantsMoreTime(int score, const SearchResult& result) const {
    if (!stopRequested || iterationDepth <= 2) return false;
    // Only the clock's stop may be lifted; a command or a request stays.
    if (stopCauses != StopByClock) return false;
    // Only a drop asks: time spent on a rise, a mate just found above all,
    // re-runs the depth and may throw the better line away.
    const int drop = result.score - score;
    if (drop <= 0) return false;
    const bool steady = drop < TroubleDrop && (bestMove.sameAs(result.bestMove) || drop < NegligibleChange);
    return !steady;
}

Move Player::bestKnownMove() {
    // Moves left out belong to the position they were chosen in.
    rootChoice.excluded = limits.rootMoves.excludedAt(board.hashKey);
    // The tables' move first: the one the search would have tried first.
    for (int table = 0; table < 2; ++table) {
        Move move = NullMove;
        if (table == 0) {
            const HashItem item = mainHash.load(board.hashKey);
            if (item.key == board.hashKey && isPackedMove(item.bestMove))
                board.decodePackedMove(move, item.bestMove);
        } else {
            const QuiesceItem item = quiesceHash.load(board.hashKey);
            if (item.key == board.hashKey && isPackedMove(item.move)) board.decodePackedMove(move, item.move);
        }
        if (move.isEmpty() || !board.isPseudoLegal(move) || rootChoice.excludes(move)) continue;
        const bool legal = board.makeMove(move);
        board.unmakeMove();
        if (legal) return move;
    }
    MovesGenerator generator(board, *history);
    for (;;) {
        Move& move = generator.nextMove();
        if (move.to < 0) return NullMove;
        if (rootChoice.excludes(move)) continue;
        const bool legal = board.makeMove(move);
        board.unmakeMove();
        if (legal) return move;
    }
}

void Player::prepareTables() {
    // Moves left out belong to the position they were chosen in.
    rootChoice.excluded = limits.rootMoves.excludedAt(board.hashKey);
    tableProbe = endgames.probe();
    tableHits.store(0, std::memory_order_relaxed);
    rootChoice.tableLeftOut.count = 0;
    if (tableProbe.pieces > 0 && pieceCount(board) <= tableProbe.pieces)
        rankRootMoves(board, tableProbe.rule50, rootChoice.excluded, rootChoice.tableLeftOut);
}

bool Player::answerAtOnce(SearchResult& result, const SearchLimits& given) {
    limits = given;
    result = SearchResult{};
    // Even a move played at once keeps what the endgame tables say.
    prepareTables();
    // No search, so no lines found: only the GUI's exclusions hold, and a
    // level has nothing to choose from but this move.
    rootChoice.lineMoves.count = 0;
    if (isGameOver(board.state)) return false;
    result.bestMove = bestKnownMove();
    result.pv[0] = result.bestMove;
    return !result.bestMove.isEmpty();
}

bool Player::searchRoot(SearchResult& result) {
    result = SearchResult{};
    stopRequested = false;
    stopCauses = 0;
    nodes = nodesAtLastPollPoint = 0;
    startClock = lastIterationClock = clockMilliseconds();
    depthShown = 0;
    rootMoveCount = 0;
    rootMaterialBalance = int16_t(board.sides[White].material - board.sides[Black].material);
    history->clear();
    previousBestMove = NullMove;
    plies[0].bestMove = NullMove;
    for (int i = 0; i < limits.maxDepth && i < PlyStackSize; ++i) plies[0].pv[i] = NullMove;

    // The moves the GUI and the endgame tables leave out.
    rootChoice.lineMoves.count = 0;
    prepareTables();
    {
        MovesGenerator generator(board);
        for (;;) {
            Move& move = generator.nextMove();
            if (move.to < 0) break;
            if (board.makeMove(move) && !rootChoice.excludes(move)) ++rootMoveCount;
            board.unmakeMove();
        }
    }
    // Every move left out: nothing to search and nothing to show.
    if (rootMoveCount == 0 && rootChoice.excluded.count > 0) return false;

    startWantedHelpers();
    const bool parallel = limits.helpers && helpers.count() > 0;
    // The shared layout, pairs and ages only with helpers: one thread keeps
    // the rules' table as plain memory.
    mainHash.shared = parallel;
    quiesceHash.shared = parallel;
    splitsMoves = parallel;
    ++mainHash.age;
    if (parallel) {
        busyMoves.clear();
        helpers.start(*this, std::min(limits.maxDepth, DeepestSearch));
    } else {
        helpers.forgetCounts();
    }

    iterationDepth = 1;
    while (!stopRequested && iterationDepth <= limits.maxDepth && iterationDepth <= SearchDepthCap) {
        helpers.mainIteration(iterationDepth);
        copyRootBoard();

        bestMove = NullMove;
        bestMoveConfirmed = false;
        iterationNodes = 0;
        selDepth = 0;
        rootMovesSearched = 0;

        const int score = alphaBeta(iterationDepth, 0, -InfiniteScore, InfiniteScore, false);

        // A search stopped for a take-back, a new game, a new position or a
        // move is of a position the game has left: nothing of it is shown.
        bool counts = !bestMove.isEmpty() && !(stopCauses & StopByRequest);
        // A stopped iteration counts when confirmed, at depth 2, or when it is
        // the only move there is to play.
        if (counts && stopRequested)
            counts = bestMoveConfirmed || iterationDepth == 2 || result.bestMove.isEmpty();

        if (counts) {
            bool extended = false;
            if (wantsMoreTime(score, result) && extraTime) {
                const int extra = extraTime();
                if (extra > 0) {
                    limits.timeLimit += extra;
                    stopRequested = false;
                    stopCauses = 0;
                    if (rootMovesSearched < rootMoveCount) --iterationDepth;
                    extended = true;
                }
            }
            if (extended) {
                ++iterationDepth;
                continue;
            }
            lastIterationClock = clockMilliseconds();
            depthShown = iterationDepth;
            result.score = int16_t(score);
            result.bestMove = bestMove;
            result.depth = iterationDepth;
            result.iterationNodes = iterationNodes;
            result.nodes = nodes;
            result.elapsed = int32_t((lastIterationClock - startClock) / 10);
            result.selDepth = selDepth;
            if (previousBestMove.isEmpty() || previousBestMove.sameAs(bestMove))
                plies[0].bestMove = NullMove;
            else
                plies[0].bestMove = previousBestMove;
            takeRootLine(result.pv);
            previousBestMove = bestMove;
            printThinking(result, limits.linesShown > 1 ? 1 : 0);
            if (limits.lines > 1) searchOtherLines(result);
        }

        if (bestMove.isEmpty()) break;
        if (isMateScore(score) && !limits.analyzing) break;
        ++iterationDepth;
        if (stopRequested) break;
        // An iteration that ends past the limit starts no other: the next
        // one would only be cut short at its first clock reading and
        // mostly thrown away, a loss of time a short clock cannot afford.
        if (limits.timeLimit > 0 && clockMilliseconds() - startClock > limits.timeLimit) break;
    }
    helpers.stop();
    result.nodes = nodes;
    result.helperNodes = helpers.nodes();
    if (parallel) takeDeeperHelperLine(result);
    // The clock ran out before the first root move was searched (a
    // quiescence search can take long in a crowded position): the move
    // known best goes out in time instead of none.
    if (result.bestMove.isEmpty() && (stopCauses & StopByClock) && rootMoveCount > 0)
        result.bestMove = result.pv[0] = bestKnownMove();
    return !result.bestMove.isEmpty();
}

void Player::takeDeeperHelperLine(SearchResult& result) {
    // A game's move only: an analysis shows the main thread's lines, and
    // several lines are the main thread's to rank.
    if (limits.analyzing || limits.lines > 1 || result.bestMove.isEmpty() || (stopCauses & StopByRequest))
        return;
    const FinishedIteration* deeper = helpers.deeperAndBetter(result.depth, result.score);
    if (!deeper) return;
    result.depth = deeper->depth;
    result.score = deeper->score;
    result.selDepth = deeper->selDepth;
    int length = 0;
    for (; length < MaxPly && !deeper->pv[length].isEmpty(); ++length) result.pv[length] = deeper->pv[length];
    // As the main thread's line: completed from the main table, so that a
    // line cut short by a table hit still has a reply to ponder on.
    copyRootBoard();
    length = completeLine(rootBoard, mainHash, result.pv, length, std::min<int>(result.depth, MaxPly));
    if (length < MaxPly) result.pv[length] = NullMove;
    result.bestMove = result.pv[0];
    result.elapsed = int32_t((clockMilliseconds() - startClock) / 10);
    lastIterationClock = clockMilliseconds();
    depthShown = result.depth;
    printThinking(result, 0);
}

void Player::takeRootLine(Move* pv) {
    int length = 0;
    while (length < iterationDepth && length < MaxPly && !plies[0].pv[length].isEmpty()) {
        pv[length] = plies[0].pv[length];
        ++length;
    }
    // The line shown and predicted is the whole line the table knows.
    length = completeLine(rootBoard, mainHash, pv, length, std::min<int>(iterationDepth, MaxPly));
    if (length < MaxPly) pv[length] = NullMove;
}

void Player::printThinking(const SearchResult& result, int line) {
    if (!output) return;
    IterationReport report;
    report.line = line;
    report.depth = result.depth;
    report.selDepth = result.selDepth;
    report.score = result.score;
    report.elapsedMilliseconds = lastIterationClock - startClock;
    report.nodes = result.nodes + helpers.nodes();
    if (tableProbe.pieces > 0)
        report.tableHits = tableHits.load(std::memory_order_relaxed) + helpers.tableHits();
    report.pv = result.pv;
    while (report.pvLength < result.depth && report.pvLength < MaxPly &&
           !result.pv[report.pvLength].isEmpty())
        ++report.pvLength;
    report.rootBoard = &rootBoard;
    report.hashfull = usedPerMille(mainHash);
    output->reportIteration(report);
}

}  // namespace morvane
