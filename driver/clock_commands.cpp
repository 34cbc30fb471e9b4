// "time", "level", "st" and "sd".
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
    const std::string sample = clockReported(clock.remainingTime, key);
    if (!sample.empty() && post) writeLine("# " + sample);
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

}  // namespace morvane
