// "time", "level", "st" and "sd", and the engine's extra-time callback.
#include <algorithm>
#include <string>

#include "driver/xboard_driver.h"

namespace morvane {

void XboardDriver::handleTime(const Command& command) {
    // xboard sends the clock before the opponent's move, which may find the
    // engine pondering.
    const bool pondering = ponder.phase == Ponder::Pondering;
    if (thinking && !pondering) return;
    clock.setTime(intParameter(command), limits);
    // "time" comes before the opponent's move: the engine's own move, the
    // one this reading answers, is the last one made (before the reply a
    // ponder search has played on the board).
    const Board& board = player.board;
    if (clock.answersAtOnce() || (!pondering && board.historyCount < 1)) return;
    const uint64_t key = pondering ? ponder.engineMoveKey : board.history[board.historyCount - 1].hashBefore;
    if (lag.clockReported(clock.remainingTime, key) && post)
        writeLine(("# lag " + std::to_string(lag.lastSample()) + " ms, reserving " +
                   std::to_string(lag.estimate()) + " ms a move")
                      .c_str());
}

// "level MPS BASE INC": BASE in minutes or minutes:seconds, INC in seconds,
// either with a fraction.
void XboardDriver::handleLevel(const Command& command) {
    if (thinking) return;
    const auto& words = command.params;
    const int64_t base = words.size() > 1 ? timeField(words[1], 60000) : 0;
    const int64_t increment = words.size() > 2 ? timeField(words[2], 1000) : 0;
    clock.setLevel(intParameter(command), base, increment, limits);
}

void XboardDriver::handleSetMoveTime(const Command& command) {
    if (!thinking) clock.setMoveTime(intParameter(command), limits);
}

void XboardDriver::handleSetDepth(const Command& command) {
    if (!thinking) clock.setDepth(intParameter(command), limits);
}

// Counted from the set-up: a position set up at move 40 starts a time
// control of its own.
int XboardDriver::movesPlayed() const {
    return periodMovesPlayed(player.board.historyCount, player.board.sideToMove);
}

void XboardDriver::computeTimeLimit() {
    if (thinking) return;
    const int64_t reserve = lag.estimate() + options.number(OptionId::MoveOverhead);
    clock.lagReserve = int32_t(std::min<int64_t>(reserve, INT32_MAX));
    clock.computeTimeLimit(movesPlayed(), limits.timeLimit);
}

int XboardDriver::extraTimeCallback() {
    XboardDriver* driver = driverInstance;
    if (driver == nullptr) return 0;
    return driver->clock.grantExtraTime(driver->movesPlayed(), driver->player.currentLimits().timeLimit);
}

}  // namespace morvane
