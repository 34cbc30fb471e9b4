// "time", "level", "st" and "sd", and the engine's extra-time callback.
#include "driver/xboard_driver.h"

namespace morvane {

void XboardDriver::handleTime(const Command& command) {
    if (!thinking) clock.setTime(intParameter(command), player.maxDepth);
}

void XboardDriver::handleLevel(const Command& command) {
    if (!thinking) clock.setLevel(intParameter(command), player.maxDepth);
}

void XboardDriver::handleSetMoveTime(const Command& command) {
    if (!thinking) clock.setMoveTime(intParameter(command), player.timeLimit, player.maxDepth);
}

void XboardDriver::handleSetDepth(const Command& command) {
    if (!thinking) clock.setDepth(intParameter(command), player.timeLimit, player.maxDepth);
}

// The side to move's moves since the position was set: a position set up
// at move 40 starts a time control of its own.
int XboardDriver::movesPlayed() const { return player.board.historyCount / 2; }

void XboardDriver::computeTimeLimit() {
    if (!thinking) clock.computeTimeLimit(movesPlayed(), player.timeLimit);
}

int XboardDriver::extraTimeCallback() {
    XboardDriver* driver = driverInstance;
    if (driver == nullptr) return 0;
    return driver->clock.grantExtraTime(driver->movesPlayed(), driver->player.timeLimit);
}

}  // namespace morvane
