// A game's search at the level the options ask for: the lines and the
// single thread a weaker level needs are set for the search and put back
// after it, the depth cap is put on the limits the search is handed, and
// the level chooses the move from the lines found. At full strength it
// changes nothing.
#pragma once

#include "driver/engine_options.h"
#include "search/player.h"
#include "search/strength.h"

namespace morvane {

class LevelledSearch {
  public:
    LevelledSearch(Strength& strength, const EngineOptions& options, Player& player);
    ~LevelledSearch();
    LevelledSearch(const LevelledSearch&) = delete;
    LevelledSearch& operator=(const LevelledSearch&) = delete;

    // The limits of the search at this level: the depth capped.
    SearchLimits limit(SearchLimits limits) const;
    // The move to play instead of the search's best.
    Move choose(const Move& best);

  private:
    Strength& strength;
    Player& player;
    int level;
    int32_t lines;
};

}  // namespace morvane
