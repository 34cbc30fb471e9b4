// Thinking on the opponent's time ("hard", "easy"): the engine plays the
// reply it expects and searches the position after it until the
// opponent's move comes. The expected move turns the search into the
// engine's own; any other line stops it, takes the reply back and is then
// served as usual.
#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

#include "driver/coordinate_move.h"
#include "driver/xboard_driver.h"
#include "search/clock.h"

namespace morvane {

namespace {

// The lines a ponder search answers and goes on: they neither change the
// game nor ask the engine to move.
bool answeredWhilePondering(CommandType type) {
    switch (type) {
        case Ping:
        case Time:
        case OpponentTime:
        case Hint:
        case Book:
        case Hard:
        case Dot:
        case Post:
        case NoPost:
        case Xboard:
        case Accepted:
        case Unrecognized:
            return true;
        default:
            return false;
    }
}

// The game board is the search's while it ponders: the opponent's move is
// read on a copy of the position before the reply, so that every form of
// it (O-O, 0-0, the king taking its rook, upper case) is the same move.
bool isExpectedReply(const char* text, const Ponder& ponder, bool chess960) {
    UndoInfo history[1];
    Board before(history);
    before.chess960 = chess960;
    if (!before.setFromFen(ponder.fenBeforeReply.c_str())) return false;
    char copy[CoordinateBufferSize];
    if (std::strlen(text) >= sizeof copy) return false;
    std::strcpy(copy, text);
    Move move;
    // By its squares: the copy numbers its pieces in its own order, so a
    // capture's piece index is not the game's.
    return parseCoordinateMove(copy, before, move) && move.from == ponder.reply.from &&
           move.to == ponder.reply.to && move.promotion == ponder.reply.promotion;
}

}  // namespace

void XboardDriver::handleHard(const Command&) { ponder.enabled = true; }

void XboardDriver::handleEasy(const Command&) { ponder.enabled = false; }

bool XboardDriver::ponderOnReply(char* moveLine, int& state, bool& whiteMoved) {
    Board& board = player.board;
    if (!ponder.enabled || thinking || !playsOn() || board.state == Unset || isGameOver(board.state))
        return false;
    Move reply = hintMove();
    reply.flags &= uint16_t(~MoveFlagLegal);
    if (reply.isEmpty() || board.historyCount < 1 || !board.isPseudoLegal(reply)) return false;
    ponder.engineMoveKey = board.history[board.historyCount - 1].hashBefore;
    // Written before it is made: a castling is read off the board.
    const bool written = formatXboardMove(board, reply, ponder.replyText, false);
    char fen[128];
    if (!board.toFen(fen)) return false;
    ponder.fenBeforeReply = fen;
    ponder.reply = reply;
    if (!board.makeMove(reply)) {
        board.unmakeMove();
        return false;
    }
    board.updateGameEnd();
    // A reply that ends the game leaves nothing to think about, and one the
    // book answers needs no thought.
    if (isGameOver(board.state) || !written || bookAnswers()) {
        board.unmakeMove();
        return false;
    }
    // xboard shows the move pondered on; the thinking lines start after it.
    writeLine((std::string("Hint: ") + ponder.replyText).c_str());
    ponder.phase = Ponder::Pondering;
    ponder.movesPlayed = movesPlayed();
    ponder.replyKey = board.hashKey;
    ponder.restart = false;
    // A ponder search shows its first line only.
    MoveRequest request;
    request.limits = limits;
    request.output = post ? &thinkingOutput : nullptr;
    request.fromBook = false;
    request.untilStopped = true;
    // No clock until the hit.
    request.limits.timeLimit = 0;
    request.limits.pondering = true;
    const MoveAnswer answer = searchGameMove(request);
    // No request of the ponder search outlives it.
    if (player.isPending(PlayerCommand::Status)) player.pendingCommand = 0;
    applyRulesAfterSearch();
    const bool hit = ponder.phase == Ponder::Hit;
    ponder.phase = Ponder::Off;
    if (hit) {
        const bool moved = playFound(answer, moveLine, state, whiteMoved);
        // The engine's clock ran from the hit.
        if (moved && clock.fixedMoveTime <= 0 && clock.remainingTime > 0) {
            request.clockBefore = ponder.clockAtHit;
            request.increment = clock.increment;
            moveSent(request, answer);
        }
        return moved;
    }
    board.unmakeMove();
    prediction = Prediction{};
    return false;
}

bool XboardDriver::interceptWhilePondering(const Command& command, const std::string& line) {
    if (ponder.phase != Ponder::Pondering) return false;
    if (command.type == UserMove && isExpectedReply(command.text, ponder, player.board.chess960)) {
        ponderHit();
        return true;
    }
    if (answeredWhilePondering(command.type)) return false;
    if (command.type == Cores) {
        handleCores(command);
        ponder.restart = true;
        player.stopRequested = true;
        return true;
    }
    ponder.deferredLine = line;
    player.stopRequested = true;
    return true;
}

bool XboardDriver::waitAfterSearch(SearchLimits&) {
    // A search that ended by itself (its depth, a mate) waits for the move.
    // A status line asked for meanwhile is of the finished search.
    while (ponder.phase == Ponder::Pondering && !player.stopRequested && readAndHandleLine())
        player.printFinishedStatus(post ? &thinkingOutput : nullptr);
    // A new count of threads starts the ponder search again.
    const bool again = ponder.restart && ponder.phase == Ponder::Pondering;
    ponder.restart = false;
    return again;
}

void XboardDriver::ponderHit() {
    ponder.clockAtHit = clock.remainingTime;
    // The engine's clock runs from now, with the share the clock gives
    // this move.
    int32_t share = limits.timeLimit;
    clock.computeTimeLimit(ponder.movesPlayed, share);
    // Clock settings that say nothing leave it to the game's next search too.
    limits.timeLimit = startClockAtHit(share);
}

}  // namespace morvane
