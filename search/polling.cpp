// What the search does every 8192 nodes: look at the clock, let the driver
// read input, and serve the request it may have left.
#include <algorithm>

#include "search/clock.h"
#include "search/player.h"

namespace morvane {

void Player::callPollInput() {
    // A search that is stopping reads no more input: the lines that arrive
    // meanwhile are handled after it returns, in order, and none can be
    // taken for a command to the search it no longer is.
    if (stopRequested) return;
    // The node limit: the first poll at or past the count stops the search,
    // once it has a move to play.
    if (limits.nodeLimit > 0 && nodes >= limits.nodeLimit && (iterationDepth > 1 || !bestMove.isEmpty())) {
        stopRequested = true;
        stopCauses |= StopByLimit;
        return;
    }
    if (!pollInput) return;
    pollInput();
    // A stop set by the driver's handlers ("?", "exit", "quit") is final.
    if (stopRequested) stopCauses |= StopByCommand;
}

void Player::serveStopRequests(int64_t elapsed) {
    if (isPending(PlayerCommand::Undo) || isPending(PlayerCommand::NewGame) ||
        isPending(PlayerCommand::SetPosition) || isPending(PlayerCommand::Move) ||
        isPending(PlayerCommand::RootMoves)) {
        stopRequested = true;
        stopCauses |= StopByRequest;
    } else if (pendingCommand != 0) {
        printStatus(elapsed);
    }
}

void Player::pollDriver() {
    if (limits.timeLimit > 0) {
        checkTime();
        return;
    }
    callPollInput();
    // Without a time limit only a status line needs the clock.
    serveStopRequests(isPending(PlayerCommand::Status) ? clockMilliseconds() - startClock : 0);
}

void Player::stopAtTimeLimit(int64_t now) {
    // Even before the first root move is finished: a search stopped that
    // early plays the best move known (searchRoot), not none.
    if (!stopRequested && now - startClock > limits.timeLimit) {
        stopRequested = true;
        stopCauses |= StopByClock;
    }
}

void Player::checkClock() {
    if (limits.timeLimit > 0) stopAtTimeLimit(clockMilliseconds());
}

void Player::checkTime() {
    const int64_t now = clockMilliseconds();
    stopAtTimeLimit(now);
    callPollInput();
    serveStopRequests(now - startClock);
}

void Player::printStatus(int64_t elapsed) {
    if (isPending(PlayerCommand::Reserved)) {
        pendingCommand = 0;
        return;
    }
    if (!isPending(PlayerCommand::Status) || !output || iterationDepth <= 0) return;
    pendingCommand = 0;
    StatusReport report;
    report.elapsedMilliseconds = elapsed;
    report.nodes = nodes + helpers.nodes();
    // Never below a line shown: the other lines of a depth are searched
    // after its first is printed, and a GUI clears the lines of a depth
    // that a status line says is not done.
    report.depthDone = std::max(iterationDepth - 1, depthShown);
    report.movesLeft = rootMoveCount - rootMovesSearched;
    report.moveCount = rootMoveCount;
    report.move = bestMove.isEmpty() ? previousBestMove : bestMove;
    report.rootBoard = &rootBoard;
    output->reportStatus(report);
}

}  // namespace morvane
