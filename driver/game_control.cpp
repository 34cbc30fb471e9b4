#include "driver/game_control.h"

namespace morvane {

XboardDriver* driverInstance = nullptr;

GameControl::GameControl(XboardDriver* driver) {
    // Start from the initial position, so that a move or "go" before any
    // "new" never meets an empty board.
    player.setPosition(nullptr);
    driverInstance = driver;
}

}  // namespace morvane
