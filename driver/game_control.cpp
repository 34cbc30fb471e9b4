/*
 * Publishes the global driver pointer while the base layer is constructed.
 */
#include "driver/game_control.h"

namespace morvane {

XboardDriver* driverInstance = nullptr;

// Only stored here, since the driver itself is not yet constructed.
GameControl::GameControl(XboardDriver* driver) { driverInstance = driver; }

}  // namespace morvane
