#include "driver/game_control.h"

namespace morvane {

XboardDriver* driverInstance = nullptr;

// The board stays empty until "new", "setboard" or an edit: the handlers
// neither play nor search on a board without a finished set-up.
GameControl::GameControl(XboardDriver* driver) { driverInstance = driver; }

}  // namespace morvane
