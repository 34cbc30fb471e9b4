// The lower layer of the driver: the engine and the flags that the game,
// clock and input-poll handlers share. Set up before the protocol layer and
// torn down after it.
#pragma once

#include "book/opening_book.h"
#include "driver/clock_settings.h"
#include "driver/lag_meter.h"
#include "search/player.h"

namespace morvane {

class XboardDriver;

// The one driver; the engine's argument-less callbacks reach it through
// this. Null before the game-control layer is set up and after shutdown.
extern XboardDriver* driverInstance;

class GameControl {
  protected:
    explicit GameControl(XboardDriver* driver);
    GameControl(const GameControl&) = delete;
    GameControl& operator=(const GameControl&) = delete;
    ~GameControl() = default;

    int editSideToMove = 1;  // 1 White, 0 Black
    int editColor = 1;
    Player player;
    ClockSettings clock;
    // The limits of the game's next search as the clock commands leave
    // them; each search is handed a copy.
    SearchLimits limits;
    LagMeter lag;
    OpeningBook book{seedFromClock()};
    bool post = false;
    bool thinking = false;
};

}  // namespace morvane
